// Captures the engine trace and the debug stream for the length of a test.
#pragma once

#include "3derr.h"
#include "DebugStream.h"

#include <string>
#include <vector>

class TraceCapture {
public:
    TraceCapture()
    {
        Lines().clear();
        Debug().clear();
        SetEngineTraceSink([](const char* p) { Lines().push_back(p); });
        SetDebugOutputSink([](const char* p) { Debug() += p; });
    }
    ~TraceCapture()
    {
        SetEngineTraceSink(nullptr);
        SetDebugOutputSink(nullptr);
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s;
        return s;
    }
    static std::string& Debug()
    {
        static std::string s;
        return s;
    }
};
