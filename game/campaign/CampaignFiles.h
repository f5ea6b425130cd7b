// The campaign's files in the data folder ("Player.dat", "Player.qlf", the tournament file,
// "world.dat"), each read and written whole, and the clock the campaign's seeds come from.
#pragma once

#include <cstddef>
#include <cstdint>

// The full path of a file of the data folder.
void CampaignFilePath(char* pszPath, const char* pszName);
bool CampaignFileExists(const char* pszName);
// Reads at most cbMax bytes from the start of the file into pData. Returns the number of
// bytes read and, in *pcbFile, the file's whole size; -1 when the file does not open.
int64_t ReadCampaignFile(const char* pszName, void* pData, size_t cbMax, uint64_t* pcbFile = nullptr);
// Writes the whole record beside the file, then puts it in the file's place, so that a failed
// or interrupted write never leaves a damaged file behind; false when that fails.
bool WriteCampaignFile(const char* pszName, const void* pData, size_t cbData);

// The millisecond tick count and the local time that the draws' seeds are made from; a test
// puts its own in place (null: the system's).
class CCampaignClock {
public:
    virtual ~CCampaignClock() = default;
    virtual uint32_t GetTicks();
    // Seconds and minutes of the local time.
    virtual void GetLocalTime(int* pnSeconds, int* pnMinutes);
};
CCampaignClock& GetCampaignClock();
void SetCampaignClock(CCampaignClock* pClock);
