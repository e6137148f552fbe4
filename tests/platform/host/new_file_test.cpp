// A new file's waits for the disk: its data before it takes its name, its
// folder after, and no name at all for data that could not be synced.

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Records what the folder holds at each wait, failing the one it is told to.
class RecordedWaits : public host::disk_waits {
public:
    RecordedWaits(std::string folder, host::file_error data_result, host::file_error folder_result)
        : folder_(std::move(folder)), data_result_(data_result), folder_result_(folder_result) {}

    host::file_error data(host::file& staged, const std::string& path) override {
        const std::string staging = OnlyStagingFile();
        log.push_back("data " + fs::path(path).filename().string() + (fs::exists(path) ? " named" : " unnamed") +
                      " staged:" + (staging.empty() ? "" : Read(folder_ + "/" + staging)));
        EXPECT_TRUE(staged.is_open());
        return data_result_;
    }
    host::file_error folder(const std::string& path) override {
        log.push_back("folder " + std::string(path == folder_ ? "same" : path) + " staged:" + OnlyStagingFile());
        return folder_result_;
    }

    std::vector<std::string> log;

private:
    std::string OnlyStagingFile() const {
        std::string found;
        for (const std::string& name : Listing(folder_))
            if (host::is_staging_name(name)) found = name;
        return found;
    }
    std::string folder_;
    host::file_error data_result_;
    host::file_error folder_result_;
};

struct CommitCase {
    const char* name;
    host::file_error data_result;
    host::file_error folder_result;
    host::file_error commit_result;
    bool named;
    std::vector<std::string> log;
};

class NewFileCommit : public ::testing::TestWithParam<CommitCase> {
protected:
    NewFileCommit() : folder(host::make_temp_folder("fulgrenix-new-file-")) {}
    ~NewFileCommit() override { host::remove_tree(folder); }
    std::string folder;
};

TEST_P(NewFileCommit, SyncsTheDataUnderTheStagingNameThenNamesItThenSyncsTheFolder) {
    const CommitCase& c = GetParam();
    const std::string path = folder + "/photo.jpeg";
    host::new_file made;
    ASSERT_EQ(host::new_file::create(path, made), host::file_error::none);
    std::size_t written = 0;
    ASSERT_EQ(made.write_all("whole", 5, written), host::file_error::none);
    RecordedWaits waits(folder, c.data_result, c.folder_result);

    EXPECT_EQ(made.commit(waits), c.commit_result);
    EXPECT_EQ(waits.log, c.log);
    EXPECT_EQ(fs::exists(path), c.named);
    if (c.named) {
        EXPECT_EQ(Read(path), "whole");
    }
    // No staging file is left, whatever happened.
    EXPECT_EQ(Listing(folder), c.named ? std::vector<std::string>{"photo.jpeg"} : std::vector<std::string>{});
}

const CommitCase kCommits[] = {
    {"BothSynced",
     host::file_error::none,
     host::file_error::none,
     host::file_error::none,
     true,
     {"data photo.jpeg unnamed staged:whole", "folder same staged:"}},
    // Data the disk did not take (an I/O error, a quota met only now) never
    // gets the name, which would then stand on a cut or empty file.
    {"DataNotSynced",
     host::file_error::no_space,
     host::file_error::none,
     host::file_error::no_space,
     false,
     {"data photo.jpeg unnamed staged:whole"}},
    // The data is safe and named; that the name may not hold is still said.
    {"FolderNotSynced",
     host::file_error::none,
     host::file_error::other,
     host::file_error::other,
     true,
     {"data photo.jpeg unnamed staged:whole", "folder same staged:"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, NewFileCommit, ::testing::ValuesIn(kCommits),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
