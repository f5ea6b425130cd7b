// The save-replay dialog at the end of a recorded match: a name made from the date, the time
// and the landscape's country, the replays already saved, save and cancel. The name chosen
// (or "DONTSAVE_REPLAY") goes into g_szReplaySaveName for the recorder.
#pragma once

#include "gui/DDDialog.h"

#include <ctime>
#include <string>

constexpr int kSaveReplayEditId = 10999;
constexpr int kSaveReplayListId = 10998;
constexpr int kSaveReplayListCapacity = 128;

class CSaveReplayDialog : public CDDDialog {
public:
    CSaveReplayDialog();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void FillReplayList();
    void GetName(char* pszBuffer, int nSize);
};

// The default name at a local time: the day and month names, the date, the time and the year,
// then the landscape's country in the player's language, or "ReplayFile".
std::string DefaultReplayName(const std::tm& when, const char* pszLandscape);
// A typed name made a plain file name: the characters : ; ? * | < > / \ and " and every dot
// of a leading run or of ".." become '_'; at most 255 characters; an empty one takes the
// default.
std::string SanitiseReplayName(const char* pszTyped, const std::string& strDefault);
// Runs the dialog and leaves its answer in g_szReplaySaveName.
void AskReplayName();
// A program with nobody at its screen (the match runner) gives the dialog's answer once for
// all its matches, and no dialog runs (null: the dialog asks again).
void SetReplayNameAnswer(const char* pszName);
