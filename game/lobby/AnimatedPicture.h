// A toolkit window that shows a packed picture ("QDLB", possibly inside a cabinet) frame by
// frame, each frame for its own time, and the lobby's advert banner built on it: the banner
// opens its web address when clicked and asks the lobby server for the next advert once the
// current one has been shown long enough.
//
// Pictures come from the lobby server: a frame time of 0 counts as 1 ms, and a picture
// without frames or whose frames do not fit its pixels is refused when it is loaded.
#pragma once

#include "gui/DDWindow.h"
#include "AnimController.h"

#include "PackedBitmap.h"

#include <cstdint>
#include <string>

class CAnimatedPicture : public CDDWindow, public CAnimController {
public:
    // The window with that rectangle (not scaled) and id, visible, black and drawn transparent
    // where its picture is black; the picture file loaded when one is given.
    CAnimatedPicture(int left, int top, int right, int bottom, int id, const char* pszFile = nullptr);
    ~CAnimatedPicture() override;

    // Empties the window, then loads the picture and shows its first frame; false (traced,
    // the window left empty) when there is no file or it is no sound picture.
    bool Load(const char* pszFile);
    using CAnimController::Load;
    // Forgets the picture and fills the window with its parent's background colour.
    void Reset();

    bool IsKindOf(const char* pszTypeName) const override;
    void DrawBackground() override;
    void Update() override;

    // The frame step (elapsed milliseconds) and the frame display of the controller.
    void Advance(int32_t nAmount) override;
    void OnFrameChanged(bool bChanged) override;

    bool HasPicture() const { return m_Picture.pFrames != nullptr; }
    int32_t FrameCount() const { return HasPicture() ? m_Picture.nFrames : 0; }
    // The shown frame (the controller's current frame within the picture's frames).
    int32_t ShownFrame() const;
    // The colour key the picture asked for (-1 for none).
    COLORREF PictureColorKey() const { return m_crPictureKey; }

protected:
    PackedBitmap m_Picture{};
    // Made with the first picture and kept: the header (height negated) and the colours.
    DibInfo* m_pDib = nullptr;
    COLORREF m_crPictureKey = COLORREF(-1);
};

// A lobby time for "no deadline".
constexpr uint32_t kNoAdvertDeadline = 0xFFFFFFFFu;
// The longest link an announcement carries.
constexpr size_t kMaxAdvertLink = 63;

class CAdvertBanner : public CAnimatedPicture {
public:
    // An empty banner whose first deadline is the lobby time now.
    CAdvertBanner(int left, int top, int right, int bottom, int id);

    // The web address a click opens (cut to kMaxAdvertLink characters; none clears it).
    void SetLink(const char* pszLink);
    const char* GetLink() const { return m_strLink.c_str(); }
    // The lobby time until which the current advert stays (kNoAdvertDeadline: none).
    void SetDeadline(uint32_t dwDeadline) { m_dwDeadline = dwDeadline; }
    uint32_t GetDeadline() const { return m_dwDeadline; }
    // True when the mouse reacts: a picture and a link of more than 3 characters.
    bool IsClickable() const { return HasPicture() && m_strLink.size() > 3; }

    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

private:
    std::string m_strLink;
    uint32_t m_dwDeadline = kNoAdvertDeadline;
};

// Asks the lobby server for the next advert: {3008, own DPID}, not guaranteed.
void SendAdvertRequest();
