/*
 * Turns the text source into formations and battle plans in one pass, line by line. The first word
 * of a line picks the command, and later commands build on earlier ones: anchor, scale and shape
 * change the latest formation, item extends the latest plan, and waypoint extends the latest item.
 * The number readers take one word at a time and refuse it unless all of it is a number. The first
 * bad line ends the parse with its number and the reason.
 */
#include "PlanSource.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace planmake {

namespace {

// Returns false in every case, so that a caller can report and leave in one statement.
bool Fail(std::string* pstrError, int nLine, const std::string& why)
{
    *pstrError = "line " + std::to_string(nLine) + ": " + why;
    return false;
}

bool Float(std::istringstream& in, float* p)
{
    std::string word;
    if (!(in >> word)) return false;
    char* pEnd = nullptr;
    *p = std::strtof(word.c_str(), &pEnd);
    // The whole word must be used up, so "12x" fails. The finite test also refuses "inf", "nan"
    // and values too large for a float, such as 1e50. The target is written even when the result
    // is false.
    return pEnd && *pEnd == '\0' && std::isfinite(*p);
}

bool Int(std::istringstream& in, int32_t* p)
{
    std::string word;
    if (!(in >> word)) return false;
    char* pEnd = nullptr;
    const long n = std::strtol(word.c_str(), &pEnd, 10);
    *p = int32_t(n);
    // Base 10 only: "0x10" stops at the x and fails, and so does "1.5".
    return pEnd && *pEnd == '\0';
}

} // namespace

// Results are appended to pOut, which is not cleared first. After a failure it still holds what
// was read before the bad line, so the caller should use it only on true.
bool ParsePlanSource(const std::string& text, Sources* pOut, std::string* pstrError)
{
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    CPlanItem* pItem = nullptr;
    std::vector<CPlanItem*> items;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // real number in the source.
        ++nLine;
        // A "#" cuts the line wherever it stands, even inside a word, so no name can contain one.
        const size_t nHash = line.find('#');
        if (nHash != std::string::npos) line.resize(nHash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "formation") {
            NamedFormation f;
            if (!(in >> f.strName) || !IsPlainFormationName(f.strName.c_str()) || f.strName.size() > 31)
                return Fail(pstrError, nLine, "a formation needs a plain name of at most 31 characters");
            pOut->formations.push_back(std::move(f));
        } else if (word == "anchor" || word == "scale" || word == "shape") {
            if (pOut->formations.empty()) return Fail(pstrError, nLine, word + " outside a formation");
            CFormationFile& file = pOut->formations.back().file;
            if (word == "anchor") {
                if (!Float(in, &file.fAnchorX) || !Float(in, &file.fAnchorY)) return Fail(pstrError, nLine, "anchor X Y");
            } else if (word == "scale") {
                if (!Float(in, &file.fScale) || !(file.fScale > 0.0f)) return Fail(pstrError, nLine, "a scale above 0");
            } else {
                std::string strKind;
                in >> strKind;
                // The shape's name is only used to find its prototype; the record stores the
                // prototype's kind number.
                const CFormationShape* pPrototype = FindPrototypeByName(strKind.c_str());
                if (!pPrototype) return Fail(pstrError, nLine, "no shape " + strKind);
                FormationShapeRecord r;
                r.nKind = pPrototype->nKind;
                if (!Float(in, &r.x) || !Float(in, &r.y)) return Fail(pstrError, nLine, "shape KIND X Y");
                // Skipping blanks first makes trailing spaces count as the end of the line. The
                // seven further values come all together or not at all: "shape Box 10 20" keeps
                // the record's defaults for them, while "shape Box 10 20 1" fails.
                if (in >> std::ws, !in.eof()) {
                    if (!Float(in, &r.fScaleX) || !Float(in, &r.fScaleY) || !Float(in, &r.fAngle) ||
                        !Float(in, &r.fSizeFactor) || !Int(in, &r.anSettings[0]) || !Int(in, &r.anSettings[1]) ||
                        !Int(in, &r.anSettings[2]))
                        return Fail(pstrError, nLine, "shape KIND X Y SX SY ANGLE SIZE S1 S2 S3");
                }
                file.records.push_back(r);
            }
        } else if (word == "plan") {
            NamedPlan p;
            p.pPlan = std::make_unique<CBattlePlan>();
            if (!(in >> p.pPlan->strName >> p.strLandscape) || !Float(in, &p.fWidth) ||
                !IsPlainFormationName(p.pPlan->strName.c_str()) || !IsPlainFormationName(p.strLandscape.c_str()))
                return Fail(pstrError, nLine, "plan NAME LANDSCAPE WIDTH, plain names");
            pOut->plans.push_back(std::move(p));
            // Links count from 0 within each plan, and a waypoint needs an item of its own plan,
            // so both the current item and the list start afresh.
            pItem = nullptr;
            items.clear();
        } else if (word == "item") {
            if (pOut->plans.empty()) return Fail(pstrError, nLine, "an item outside a plan");
            CBattlePlan& plan = *pOut->plans.back().pPlan;
            pItem = new CPlanItem;
            pItem->nId = plan.nNextId++;
            int32_t nLink = -1;
            if (Int(in, &nLink)) {
                // The new item is not in the list yet, so it can link neither to itself nor to a
                // later one: the third item may name 0 or 1. A refused item was not handed to the
                // plan and must be deleted here.
                if (nLink < 0 || size_t(nLink) >= items.size()) delete pItem, pItem = nullptr;
                else pItem->pLinked = items[size_t(nLink)];
                if (!pItem) return Fail(pstrError, nLine, "a link to an item before this one");
            }
            plan.AddItem(pItem);
            items.push_back(pItem);
        } else if (word == "waypoint") {
            if (!pItem) return Fail(pstrError, nLine, "a waypoint outside an item");
            auto* w = new CPlanWaypoint;
            float fArrival = 0.0f, fDeparture = 0.0f;
            // Equal times are allowed, so "30 30" passes and "40 30" fails.
            if (!Float(in, &w->x) || !Float(in, &w->z) || !Float(in, &fArrival) || !Float(in, &fDeparture) ||
                fArrival < 0.0f || fArrival > fDeparture || fDeparture > 100.0f) {
                // The item does not have the waypoint yet, so it is freed here.
                delete w;
                return Fail(pstrError, nLine, "waypoint X Z ARRIVAL DEPARTURE, 0 <= arrival <= departure <= 100");
            }
            // Must come before the options, which are written into the leg that joins this
            // waypoint to the one before.
            pItem->AppendWaypoint(w);
            w->fArrival = w->fNominalArrival = fArrival;
            w->fDeparture = w->fNominalDeparture = fDeparture;
            for (std::string option; in >> option;) {
                if (!w->pLeg) return Fail(pstrError, nLine, "a first waypoint has no leg to describe");
                if (option == "formation") {
                    std::string strName;
                    // The name must be shorter than the buffer, because the copy below includes
                    // the closing zero.
                    if (!(in >> strName) || strName.size() >= CPlanLeg::kFormationBytes)
                        return Fail(pstrError, nLine, "formation NAME");
                    std::memcpy(w->pLeg->szFormation, strName.c_str(), strName.size() + 1);
                } else if (option == "fire") {
                    if (!Int(in, &w->pLeg->nFireOrder) || w->pLeg->nFireOrder < 0 || w->pLeg->nFireOrder > 3)
                        return Fail(pstrError, nLine, "fire 0..3");
                } else if (option == "nospeed") {
                    w->pLeg->bSpeed = 0;
                } else {
                    return Fail(pstrError, nLine, "unknown option " + option);
                }
            }
        } else {
            return Fail(pstrError, nLine, "unknown command " + word);
        }
    }
    return true;
}

} // namespace planmake
