// A folder of the test's own, /tmp/PREFIX-XXXXXX: removed when the test has passed, kept (and
// its path printed) when it has failed, so that its files can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& strPrefix)
    {
        std::string pattern = "/tmp/" + strPrefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) throw std::runtime_error("no folder " + pattern);
        m_path = buffer.data();
    }
    ~ScratchFolder()
    {
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "the test's files stay in %s\n", m_path.c_str());
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};
