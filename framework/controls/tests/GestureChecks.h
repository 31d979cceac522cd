#pragma once
// Reading a log of what the host heard of a plug-in's parameters, a line each: "begin <id>",
// "edit <id>", "end <id>" (the wrappers' beginEdit, performEdit and endEdit). One touch of a
// control should be one gesture: a begin, the edits, an end, never a begin inside a begin.
#include <map>
#include <string>
#include <vector>

namespace gesture_checks
{
// What the host heard of one parameter: each gesture with the number of edits inside it, and
// whatever broke the pattern (a begin inside a gesture, an end outside one, an edit outside every
// gesture where `editsOnlyInside`, a gesture left open).
struct Gestures
{
    std::vector<int> edits;
    std::vector<std::string> faults;
};

inline Gestures gesturesOf (const std::vector<std::string>& lines, const std::string& id, bool editsOnlyInside)
{
    Gestures heard;
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto space = line.find (' ');
        if (line.substr (space + 1) != id)
            continue;
        const auto what = line.substr (0, space);
        const auto at = " at line " + std::to_string (i);
        if (what == "begin")
        {
            if (open)
                heard.faults.push_back ("a begin inside a gesture" + at);
            else
                heard.edits.push_back (0);
            open = true;
        }
        else if (what == "end")
        {
            if (! open)
                heard.faults.push_back ("an end outside every gesture" + at);
            open = false;
        }
        else if (open)
            ++heard.edits.back();
        else if (editsOnlyInside)
            heard.faults.push_back ("an edit outside every gesture" + at);
    }
    if (open)
        heard.faults.push_back ("a gesture left open");
    return heard;
}

// Every parameter the log names: its begins and ends pair up, none inside another. The touched one
// also has its edits inside its gestures; others may be moved by the processor without a gesture
// (Spindra's Mode, which its buttons step).
inline std::vector<std::string> faultsOfAll (const std::vector<std::string>& lines, const std::string& touched)
{
    std::map<std::string, bool> ids;
    for (const auto& line : lines)
        ids[line.substr (line.find (' ') + 1)] = true;
    std::vector<std::string> faults;
    for (const auto& [id, unused] : ids)
        for (const auto& fault : gesturesOf (lines, id, id == touched).faults)
            faults.push_back (id + ": " + fault);
    return faults;
}

inline std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "\n  " + line;
    return text;
}

} // namespace gesture_checks
