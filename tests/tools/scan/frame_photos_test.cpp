// The scanner's photos, written on their own thread while the scan goes on:
// the program's own JPEGs with the moment they were filmed, each with its
// own picture however fast they come, and a folder that cannot be written
// said once and for all.

#include "tools/scan/frame_photos.h"

#include "platform/host/files.h"
#include "platform/host/image_files.h"
#include "platform/host/video_decoder.h"
#include "platform/vcl/Jpeg.h"
#include "platform/win/gdi.h"
#include "support/video_writer.h"
#include "tools/scan/scan_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture with something in every row and column: a diagonal gradient
// over a base level.
host::Frame Gradient(int width, int height, int base) {
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(base + (x * 5) % 40);
            p[1] = static_cast<std::uint8_t>(base + (y * 7) % 40);
            p[2] = static_cast<std::uint8_t>(base + ((x + y) * 3) % 40);
        }
    return f;
}

// What the program's photo encoder makes of the picture at the scanner's
// quality, with the moment added when there is one.
std::vector<std::uint8_t> ProgramPhoto(const host::Frame& picture, const std::optional<scan::FilmedTime>& at) {
    win::Dib dib = win::Dib::Make(picture.width, picture.height, 24);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(dib.Row(y), picture.bgr.data() + static_cast<std::size_t>(y) * picture.width * 3,
                    static_cast<std::size_t>(picture.width) * 3);
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(80);
    jpeg.Assign(TBitmap(std::move(dib)));
    return at ? scan::with_exif_time(jpeg.Data(), *at) : jpeg.Data();
}

std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where two files first differ, "" when they do not.
std::string Difference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
    const auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (at.first == got.end() && at.second == want.end()) return "";
    return std::to_string(got.size()) + " bytes against " + std::to_string(want.size()) + ", first different at " +
           std::to_string(at.first - got.begin());
}

double MeanGreen(const host::Frame& f) {
    double sum = 0;
    for (std::size_t i = 1; i < f.bgr.size(); i += 3) sum += f.bgr[i];
    return sum / (static_cast<double>(f.width) * f.height);
}

// Names every photo written, as the scan does once it is complete.
void NameAll(scan::FramePhotos& photos) {
    for (auto& [name, file] : photos.take_written()) ASSERT_EQ(file.commit(), host::file_error::none) << name;
}

class FramePhotosTest : public ::testing::Test {
protected:
    FramePhotosTest() : folder_(host::make_temp_folder("fulgrenix-photos-")) {}
    ~FramePhotosTest() override { host::remove_tree(folder_); }
    std::string folder_;
};

TEST_F(FramePhotosTest, AreTheProgramsPhotosWithTheMomentTheyWereFilmed) {
    const scan::FilmedTime filmed{1784062991000000, 120};
    struct Case {
        int width, height;
        bool filmed;
    };
    // Rows that are the bitmap's own (a width of a multiple of four) and
    // rows that need padding; a video with and without its filming time.
    const Case cases[] = {{64, 36, true}, {66, 20, true}, {3, 5, true}, {64, 36, false}, {1279, 9, false}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.filmed ? "-t" : "") +
                                 ".jpeg";
        const host::Frame picture = Gradient(c.width, c.height, 60);
        const std::int64_t time_us = 12480000;
        {
            scan::FramePhotos photos(folder_, c.filmed ? std::optional(filmed) : std::nullopt);
            photos.save(picture, time_us, name);
            photos.finish();
            NameAll(photos);
        }
        const std::optional<scan::FilmedTime> at =
            c.filmed ? std::optional(scan::FilmedTime{filmed.utc_us + time_us, filmed.offset_minutes}) : std::nullopt;
        EXPECT_EQ(Difference(Bytes(folder_ + "/" + name), ProgramPhoto(picture, at)), "") << name;
    }
}

TEST_F(FramePhotosTest, EachPhotoKeepsItsOwnPictureWhileTheBuffersGoRound) {
    // As the scan does: every buffer given back is converted into at once,
    // while earlier photos may still be encoding.
    constexpr int kPhotos = 8;
    {
        scan::FramePhotos photos(folder_, std::nullopt);
        host::Frame picture;
        for (int i = 0; i < kPhotos; ++i) {
            picture = Gradient(1280, 720, 20 * i);
            picture = photos.save(std::move(picture), i * 40000, "p" + std::to_string(i) + ".jpeg");
        }
        photos.finish();
        NameAll(photos);
        for (int i = 0; i < kPhotos; ++i) {
            const host::Frame photo = host::read_image_file(folder_ + "/p" + std::to_string(i) + ".jpeg");
            ASSERT_EQ(photo.width, 1280);
            ASSERT_EQ(photo.height, 720);
            EXPECT_NEAR(MeanGreen(photo), 20 * i + 19.5, 2.0) << "photo " << i;
        }
    }
}

TEST_F(FramePhotosTest, PhotosWaitUnnamedAndNeverNamedAreLeftOut) {
    std::vector<std::string> staged;
    {
        scan::FramePhotos photos(folder_, std::nullopt);
        photos.save(Gradient(640, 360, 100), 0, "kept.jpeg");
        photos.save(Gradient(640, 360, 140), 40000, "dropped.jpeg");
        photos.finish();
        // Written and synced, but no photo under its name until the scan says.
        for (const auto& entry : fs::directory_iterator(folder_)) staged.push_back(entry.path().filename().string());
        ASSERT_EQ(staged.size(), 2u);
        for (const std::string& name : staged) EXPECT_TRUE(host::is_staging_name(name)) << name;
        auto written = photos.take_written();
        ASSERT_EQ(written.size(), 2u);
        EXPECT_NEAR(MeanGreen(host::read_image_file(written.at("kept.jpeg").staging_path())), 119.5, 2.0);
        ASSERT_EQ(written.at("kept.jpeg").commit(), host::file_error::none);
    }
    EXPECT_NEAR(MeanGreen(host::read_image_file(folder_ + "/kept.jpeg")), 119.5, 2.0);
    EXPECT_FALSE(fs::exists(folder_ + "/dropped.jpeg"));
    for (const std::string& name : staged) EXPECT_FALSE(fs::exists(folder_ + "/" + name)) << name;
    // Handed over and never waited for: nothing is left in the folder.
    {
        scan::FramePhotos photos(folder_, std::nullopt);
        photos.save(Gradient(640, 360, 100), 0, "late-0.jpeg");
        photos.save(Gradient(640, 360, 140), 40000, "late-1.jpeg");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "kept.jpeg alone";
}

TEST_F(FramePhotosTest, GivesBackEachWrittenPhotosBufferOnceForTheNextPicture) {
    scan::FramePhotos photos(folder_, std::nullopt);
    EXPECT_EQ(photos.spare().bgr.capacity(), 0u) << "nothing written yet";
    // Rows that are the bitmap's own, and rows copied into padded ones.
    for (const int width : {320, 322}) {
        host::Frame picture = Gradient(width, 180, 40);
        const std::uint8_t* buffer = picture.bgr.data();
        const std::string name = "w" + std::to_string(width) + ".jpeg";
        photos.save(std::move(picture), 0, name);
        photos.finish();
        NameAll(photos);
        const host::Frame back = photos.spare();
        EXPECT_EQ(back.bgr.data(), buffer) << name << ": the picture's own buffer";
        EXPECT_EQ(photos.spare().bgr.capacity(), 0u) << name << ": handed out twice";
        const host::Frame photo = host::read_image_file(folder_ + "/" + name);
        EXPECT_EQ(photo.width, width);
        EXPECT_NEAR(MeanGreen(photo), 59.5, 2.0) << name;
    }
}

TEST_F(FramePhotosTest, ADecodedPictureIsConvertedOnTheirThreadAsTheDecoderWouldConvertIt) {
    testing_support::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.frame_count = 4;
    spec.rotate_clockwise = 90;
    const std::string video = folder_ + "/night.mp4";
    testing_support::WriteVideo(video, spec, [&](int i) { return Gradient(spec.width, spec.height, 30 * i); });
    const scan::FilmedTime filmed{1784062991000000, 0};
    std::vector<host::Frame> upright;
    {
        scan::FramePhotos photos(folder_, filmed);
        host::VideoDecoder decoder(video);
        for (int i = 0;; ++i) {
            upright.emplace_back();
            decoder.convert(upright.back());
            photos.save(decoder.hold(), decoder.time_us(), "held-" + std::to_string(i) + ".jpeg");
            if (!decoder.next_time_us()) break;
            decoder.advance();
        }
        photos.finish();
        NameAll(photos);
    }
    ASSERT_EQ(upright.size(), 4u);
    for (std::size_t i = 0; i < upright.size(); ++i) {
        const std::string name = "held-" + std::to_string(i) + ".jpeg";
        EXPECT_EQ(upright[i].width, 90) << "turned upright";
        const scan::FilmedTime at{filmed.utc_us + static_cast<std::int64_t>(i) * 40000, 0};
        EXPECT_EQ(Difference(Bytes(folder_ + "/" + name), ProgramPhoto(upright[i], at)), "") << name;
    }
}

TEST_F(FramePhotosTest, AFolderThatCannotBeWrittenEndsThePhotosSayingWhichFile) {
    const std::string gone = folder_ + "/gone";
    scan::FramePhotos photos(gone, std::nullopt);
    photos.save(Gradient(64, 36, 60), 0, "first.jpeg");
    try {
        photos.finish();
        FAIL() << "the photo was said to be written";
    } catch (const scan::ScanError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot write " + gone + "/first.jpeg"), std::string::npos) << e.what();
    }
    // Nothing more is taken, even once the folder is there.
    fs::create_directories(gone);
    EXPECT_THROW(photos.save(Gradient(64, 36, 60), 40000, "second.jpeg"), scan::ScanError);
    EXPECT_THROW(photos.finish(), scan::ScanError);
    EXPECT_TRUE(fs::is_empty(gone));
}

}  // namespace
