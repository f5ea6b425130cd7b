// The text source of the computer players' preferences and the members it makes.
//
// Lines; "#" starts a comment. A profile is a set of preferences that countries share:
//
//   profile NAME [from OTHER]       (a copy of OTHER, given before, to change)
//   domain ground|sea|air weight=N
//   template T key=value ...        (T 0..17, for the domain above)
//   country C[-D] NAME              (countries C..D take the profile NAME)
//
// Template keys: type (the unit's type code), group (group size), weight (base weight; the
// current weight starts equal), word (the reserved word tasks copy), unit record (a fixed unit record
// index; 0 by default, "resolve"). A recipe names its chassis: chassis, engine (26 none),
// armour (type), amount (armour), fuel, t1 t2 m1 m2 mount (part slots, 47 empty), and the
// design sheet's figures category, ammo and thickness. A template not given keeps the
// defaults of the game's template (a predefined kind of type 0).
//
// Every country 1..32 must have a profile, every domain weight must be above 0, and a
// recipe's indices must lie within the component tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace aiprefmake {

constexpr int kCountries = 32;

// The members "AIPref1.dat" .. "AIPref32.dat" by name. False with the line and the reason
// in *pstrError on bad input.
bool BuildPrefMembers(const std::string& strText, std::map<std::string, std::vector<uint8_t>>* pMembers,
                      std::string* pstrError);

} // namespace aiprefmake
