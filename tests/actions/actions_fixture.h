#pragma once
// The core as the window holds it, over fakes, with the technician's dialogs answered by
// the test and files of the test's own on disk: for the actions that ask and read first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "fake_dialogs.h"
#include "platform/files/read_file.h"
#include "scoped_file_settle.h"
#include "session_fixture.h"
#include "actions/technician_actions.h"
#include "upload_data.h"

namespace brimsel::testing {

class ActionsFixture : public SessionFixture {
protected:
    // A file of the test's own in a scratch folder of its own, both checked: a test whose
    // file could not be made fails here, not later on a missing file. `name` is UTF-8.
    std::filesystem::path TempFile(const std::string& name, const Frame& content) {
        const auto path = ScratchFolder() / std::filesystem::path(std::u8string(name.begin(), name.end()));
        WriteFile(path, content);
        return path;
    }
    // The test's own folder, made on first use and removed with everything in it after.
    const std::filesystem::path& ScratchFolder() {
        if (scratch_.empty()) {
            std::random_device random;
            scratch_ = std::filesystem::temp_directory_path() /
                       ("brimsel-test-" + std::to_string(random()) + "-" + std::to_string(random()));
            std::filesystem::create_directories(scratch_);
        }
        return scratch_;
    }
    // Names that are no regular file, each ending in `extension`: a folder everywhere; a
    // FIFO (which an ordinary open would wait on for good) and a device node where the
    // system has them.
    std::vector<std::filesystem::path> NotRegularFiles(const std::string& extension) {
        const auto folder = ScratchFolder() / ("folder" + extension);
        std::filesystem::create_directory(folder);
        std::vector<std::filesystem::path> paths = {folder};
#ifndef _WIN32
        const auto fifo = ScratchFolder() / ("pipe" + extension);
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + Utf8(fifo));
        paths.push_back(fifo);
        paths.push_back("/dev/null");
#endif
        return paths;
    }
    static void WriteFile(const std::filesystem::path& path, const Frame& content) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write the test file " + Utf8(path));
    }
    static std::string Utf8(const std::filesystem::path& p) {
        const auto s = p.u8string();
        return std::string(s.begin(), s.end());
    }
    void TearDown() override {
        std::error_code ec;
        if (!scratch_.empty()) std::filesystem::remove_all(LongPathForm(scratch_), ec);
    }


    FakeDialogs dialogs;

private:
    // The test's files hold still: the reader looks at each again at once, with no sleep.
    ScopedFileSettle stillFiles_{[] {}};
    std::filesystem::path scratch_;
};

}  // namespace brimsel::testing
