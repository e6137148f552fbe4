// Files that replace an old one whole, sealed files waiting for their
// names, and never a link someone planted followed; scratch files with no
// name.

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; if the path cannot be opened, the stream reads nothing and the
// result is an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names are sorted so that comparisons against an expected vector do not depend on directory
// order. Hidden staging files show up too, which lets tests catch leftovers.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a fresh folder plus a sibling "-outside" folder holding a file named precious. A
// write that followed a planted link would change that file.
class ReplacingFiles : public ::testing::Test {
protected:
    // outside_ is built from folder_, which works only because folder_ is declared before outside_
    // below.
    ReplacingFiles() : folder_(host::make_temp_folder("fulgrenix-new-file-")), outside_(folder_ + "-outside") {
        fs::create_directories(outside_);
        std::ofstream(outside_ + "/precious") << "precious";
    }
    // Both trees are removed, so links and staging files left by a failing test do not outlive it.
    ~ReplacingFiles() override {
        host::remove_tree(folder_);
        host::remove_tree(outside_);
    }
    // ASSERT inside a void helper returns only from the helper; the test itself goes on and
    // reports the failure.
    void Write(host::new_file& f, const std::string& bytes) {
        std::size_t written = 0;
        ASSERT_EQ(f.write_all(bytes.data(), bytes.size(), written), host::file_error::none);
        ASSERT_EQ(written, bytes.size());
    }
    // Links at the staging names this process would take next, and more.
    void PlantStagingLinks(int count) {
        // Each link points at the precious file, with i running from 0 to count-1 in the name.
        for (int i = 0; i < count; ++i)
            fs::create_symlink(outside_ + "/precious", folder_ + "/.fulgrenix-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(i) + ".part");
    }
    std::string folder_, outside_;
};

// Goes through the whole order create_replacing, write, seal, commit, and checks the old contents
// after each step before commit.
TEST_F(ReplacingFiles, AReplacingFileLeavesTheOldOneWholeUntilItTakesTheName) {
    const std::string path = folder_ + "/report.csv";
    std::ofstream(path) << "old report\n";
    host::new_file f;
    ASSERT_EQ(host::new_file::create_replacing(path, f), host::file_error::none);
    Write(f, "new report\n");
    EXPECT_EQ(Read(path), "old report\n") << "killed now, the old one stays";
    ASSERT_EQ(f.seal(), host::file_error::none);
    // After seal the bytes stay readable at staging_path() while the real name still shows the old
    // contents.
    EXPECT_FALSE(f.is_open()) << "sealed files hold no descriptor";
    EXPECT_EQ(Read(f.staging_path()), "new report\n");
    EXPECT_EQ(Read(path), "old report\n");
    ASSERT_EQ(f.commit(), host::file_error::none);
    EXPECT_FALSE(f.is_staged());
    EXPECT_EQ(Read(path), "new report\n");
    // Only the final name is left, so commit moved the staging file rather than copying it.
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"report.csv"});
}

// The first file is sealed but never committed and is then destroyed. The second is abandoned
// outright.
TEST_F(ReplacingFiles, AbandonedOrDestroyedTheyLeaveNothing) {
    const std::string path = folder_ + "/levels.png";
    std::ofstream(path) << "old";
    {
        host::new_file f;
        ASSERT_EQ(host::new_file::create_replacing(path, f), host::file_error::none);
        Write(f, "half");
        ASSERT_EQ(f.seal(), host::file_error::none);
    }
    {
        host::new_file f;
        ASSERT_EQ(host::new_file::create(folder_ + "/new.jpeg", f), host::file_error::none);
        Write(f, "half");
        f.abandon();
        // Commit after abandon fails with other rather than none.
        EXPECT_EQ(f.commit(), host::file_error::other) << "an abandoned file takes no name";
    }
    // Neither a staging file nor new.jpeg remains, and the replaced file keeps its old bytes.
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"levels.png"});
    EXPECT_EQ(Read(path), "old");
}

TEST_F(ReplacingFiles, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone) {
    struct Case {
        const char* name;
        bool replacing;
        host::file_error made, committed;
    };
    // A new file refuses a name a link holds; a replacing one replaces the
    // link itself. Neither writes where the link points.
    const Case cases[] = {
        {"report.csv", true, host::file_error::none, host::file_error::none},
        {"photo.jpeg", false, host::file_error::exists, host::file_error::other},
    };
    // Each case makes its own link under its own name, so the cases do not see each other's links.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ + "/" + c.name;
        fs::create_symlink(outside_ + "/precious", path);
        host::new_file f;
        const host::file_error made = c.replacing ? host::new_file::create_replacing(path, f)
                                                  : host::new_file::create(path, f);
        EXPECT_EQ(made, c.made);
        // Nothing is written when creation failed; commit is still called, so a never-created file
        // must report other.
        if (made == host::file_error::none) Write(f, "written");
        EXPECT_EQ(f.commit(), c.committed);
        EXPECT_EQ(Read(outside_ + "/precious"), "precious");
        // The link survives only where creation refused the name; a replacing commit leaves a
        // regular file in its place.
        EXPECT_EQ(fs::is_symlink(path), !c.replacing);
        if (c.replacing) {
            EXPECT_EQ(Read(path), "written");
        }
    }
}

// With 64 links already sitting at the likely staging names, the staging file that is actually
// used must not be a link. An unnamed scratch file in the same folder must also leave the link
// target untouched.
TEST_F(ReplacingFiles, LinksPlantedAtStagingNamesAreNeverFollowed) {
    PlantStagingLinks(64);
    host::new_file f;
    ASSERT_EQ(host::new_file::create_replacing(folder_ + "/contact.png", f), host::file_error::none);
    EXPECT_FALSE(fs::is_symlink(f.staging_path())) << f.staging_path();
    Write(f, "sheet");
    ASSERT_EQ(f.commit(), host::file_error::none);
    host::file scratch;
    ASSERT_EQ(host::file::create_unnamed(folder_, scratch), host::file_error::none);
    std::size_t written = 0;
    ASSERT_EQ(scratch.write_all("rows", 4, written), host::file_error::none);
    EXPECT_EQ(Read(outside_ + "/precious"), "precious");
    EXPECT_EQ(Read(folder_ + "/contact.png"), "sheet");
}

// Two unnamed files in one folder must not mix their data and must leave no entries in the folder.
TEST_F(ReplacingFiles, AnUnnamedFileIsPrivateAndReadsBackWhatWasWritten) {
    host::file a, b;
    ASSERT_EQ(host::file::create_unnamed(folder_, a), host::file_error::none);
    ASSERT_EQ(host::file::create_unnamed(folder_, b), host::file_error::none);
    std::size_t written = 0;
    const std::string rows_a(10000, 'a'), rows_b = "bb";
    ASSERT_EQ(a.write_all(rows_a.data(), rows_a.size(), written), host::file_error::none);
    ASSERT_EQ(b.write_all(rows_b.data(), rows_b.size(), written), host::file_error::none);
    EXPECT_TRUE(Listing(folder_).empty()) << "no name another scan could open";
    struct Case {
        std::uint64_t offset;
        std::size_t size, got;
    };
    // A read is clipped at the 10000 bytes written. From 9995, a 10-byte request gets 5; at or
    // past the end it gets 0, and still no error.
    const Case cases[] = {{0, 10, 10}, {9995, 10, 5}, {10000, 4, 0}, {20000, 4, 0}};
    for (const Case& c : cases) {
        std::string back(c.size, '\0');
        // got starts at 99, so a read_at that left it unset would fail the count check.
        std::size_t got = 99;
        ASSERT_EQ(a.read_at(c.offset, back.data(), back.size(), got), host::file_error::none);
        EXPECT_EQ(got, c.got) << c.offset;
        EXPECT_EQ(back.substr(0, got), std::string(c.got, 'a')) << c.offset;
    }
    std::string back(2, '\0');
    std::size_t got = 0;
    ASSERT_EQ(b.read_at(0, back.data(), 2, got), host::file_error::none);
    EXPECT_EQ(back, "bb");
    // A missing parent folder is reported as parent_missing rather than a generic error.
    EXPECT_EQ(host::file::create_unnamed(folder_ + "/none", a), host::file_error::parent_missing);
}

}  // namespace
