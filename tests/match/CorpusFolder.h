// The replay corpus folder the match tests play and compare against.
#pragma once

#include <filesystem>

inline const std::filesystem::path kCorpus = std::filesystem::path(KV_MATCH_TEST_DIR) / "corpus";
