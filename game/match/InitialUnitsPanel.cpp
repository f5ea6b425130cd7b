#include "InitialUnitsPanel.h"

int GetSpecCost(int, int) { return 0; }
std::vector<InitialPlacement> FindRingPoints(float, float, float, int, bool (*)(float, float)) { return {}; }
std::vector<InitialPlacement> PlaceInitialUnits(int, const std::vector<int32_t>&, int) { return {}; }
void BuildInitialUnitsMessage(InitialUnitsMessage&, int, const std::vector<int32_t>&,
                              const std::vector<InitialPlacement>&) {}
std::vector<int32_t> SelectableInitialKinds(int, bool) { return {}; }
bool IsInitialSelectionOpen() { return false; }
void OpenInitialUnitsAfterDesign() {}

CInitialUnitChooser::CInitialUnitChooser(int, bool bShips, int nPosition) : m_bShips(bShips), m_nShownPosition(nPosition) {}
bool CInitialUnitChooser::IsKindOf(const char* p) const { return DDTypeIs(p, "CInitialUnitChooser") || CGameDialog::IsKindOf(p); }
LRESULT CInitialUnitChooser::WndProc(UINT msg, WPARAM w, LPARAM l) { return CGameDialog::WndProc(msg, w, l); }
void CInitialUnitChooser::ShowPosition(int) {}

CInitialUnitsPanel::CInitialUnitsPanel() { SetId(9200); }
CInitialUnitsPanel::~CInitialUnitsPanel() = default;
bool CInitialUnitsPanel::IsKindOf(const char* p) const { return DDTypeIs(p, "CInitialUnitsPanel") || InterfaceToolWindow::IsKindOf(p); }
void CInitialUnitsPanel::Show() { InterfaceToolWindow::Show(); }
void CInitialUnitsPanel::Hide() { InterfaceToolWindow::Hide(); }
LRESULT CInitialUnitsPanel::WndProc(UINT msg, WPARAM w, LPARAM l) { return InterfaceToolWindow::WndProc(msg, w, l); }
void CInitialUnitsPanel::SelectUnit() {}
void CInitialUnitsPanel::RemoveUnit() {}
void CInitialUnitsPanel::Rebuild(bool) {}
void CInitialUnitsPanel::UpdateCountdown(uint32_t) {}
void CInitialUnitsPanel::FinishSelection() {}
void CInitialUnitsPanel::RefreshPanel() {}
int CInitialUnitsPanel::GetCreditsLeft() const { return 0; }
int CInitialUnitsPanel::GetLimit() const { return 0; }

void OnCommandInitialUnits(const CGameMessage*) {}
