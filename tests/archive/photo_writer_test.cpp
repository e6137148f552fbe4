#include "archive/photo_writer.h"
#include "platform/host/files.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"
#include "support/program_fixture.h"
#include "support/reference_jpeg.h"

#include <gtest/gtest.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

using testing_support::JpegTransform;
using testing_support::ProgramSession;
using testing_support::ReferenceJpeg;
using testing_support::SolidFrame;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---- Reading JPEG files back, with libjpeg and by hand

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint8_t R(int x, int y) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    std::uint8_t G(int x, int y) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + 1]; }
    std::uint8_t B(int x, int y) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + 2]; }
};

struct DecodeErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void DecodeErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->jump, 1); }

bool DecodeInto(const Bytes& file, jpeg_decompress_struct& info, Decoded& out) {
    if (setjmp(reinterpret_cast<DecodeErrors*>(info.err)->jump) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

Decoded Decode(const Bytes& file) {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = DecodeErrorExit;
    Decoded out;
    const bool ok = DecodeInto(file, info, out);
    jpeg_destroy_decompress(&info);
    EXPECT_TRUE(ok) << "the photo does not decode";
    return out;
}

struct Segment {
    int marker;
    int length;  // as the file states it; 0 for markers without one
    Bytes body;  // after the length
};

// The segments up to and including EOI; the scan's coded data is skipped.
std::vector<Segment> Segments(const Bytes& f) {
    std::vector<Segment> out;
    std::size_t i = 0;
    while (i + 1 < f.size()) {
        if (f[i] != 0xFF) {
            ADD_FAILURE() << "no marker at " << i;
            return out;
        }
        const int marker = f[i + 1];
        i += 2;
        if (marker == 0xD8 || marker == 0xD9) {
            out.push_back({marker, 0, {}});
            if (marker == 0xD9) return out;
            continue;
        }
        const int length = (f[i] << 8) | f[i + 1];
        out.push_back({marker, length, Bytes(f.begin() + i + 2, f.begin() + i + length)});
        i += length;
        if (marker == 0xDA) {  // coded data runs to the next marker that is not a stuffed byte or restart
            while (i + 1 < f.size() && !(f[i] == 0xFF && f[i + 1] != 0x00 && (f[i + 1] < 0xD0 || f[i + 1] > 0xD7))) ++i;
        }
    }
    return out;
}

// Annex K.1 and K.2, in natural order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
constexpr int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A table at quality 80: each entry scaled to 40 %, rounded, kept in 1..255.
Bytes QualityEighty(const int (&table)[64]) {
    Bytes out;
    for (int k = 0; k < 64; ++k)
        out.push_back(static_cast<std::uint8_t>(std::clamp((table[kZigzag[k]] * 40 + 50) / 100, 1, 255)));
    return out;
}

// A frame of w x h with a different colour in every 8 x 8 block, so that
// which source pixel lands where can be seen.
TBitmap BlockFrame(int w, int h) {
    TBitmap frame(w, h, pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame.ScanLine(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 3 + y);  // blue
            p[1] = static_cast<std::uint8_t>(y * 5);      // green
            p[2] = static_cast<std::uint8_t>(x ^ y);      // red
        }
    return frame;
}

// ---- The writer on a running program

class PhotoWriter : public ::testing::Test {
protected:
    PhotoWriter() : form(session.Form()) { SetFrame(SolidFrame(64, 48, 0x336699)); }

    void SetFrame(const TBitmap& frame) { form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(frame)); }
    void Save() { SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount); }
    // The message of the error the save raises; "" when it succeeds.
    template <class E = Exception>
    std::string SaveError() {
        try {
            Save();
        } catch (const E& e) {
            return e.Message();
        }
        return "";
    }
    std::string Folder() const { return session.HostPath(std::string(ProgramSession::Desktop) + "\\Fulgrenix"); }
    std::string Photo(const std::string& name) const { return Folder() + "/" + name; }
    std::vector<std::string> FolderListing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    ProgramSession session;
    TForm26& form;
};

struct NameCase {
    int count;
    const char* name;
};
const NameCase kNames[] = {{1, "00000001.jpeg"},         {9, "00000009.jpeg"},         {10, "00000010.jpeg"},
                           {99, "00000099.jpeg"},        {100, "00000100.jpeg"},       {9999999, "09999999.jpeg"},
                           {10000000, "010000000.jpeg"}, {INT_MAX, "02147483647.jpeg"}};

TEST(PhotoFileNames, FollowThePrefixChain) {
    for (const NameCase& c : kNames) EXPECT_EQ(PhotoFileName(c.count), c.name) << c.count;
}

TEST_F(PhotoWriter, NamesEachFileByTheCountItRaised) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        form.PhotoCount = c.count - 1;
        ASSERT_NO_THROW(Save());
        EXPECT_EQ(form.PhotoCount, c.count);
        EXPECT_EQ(form.Label2->Caption(), IntToStr(c.count));
        EXPECT_TRUE(fs::is_regular_file(Photo(c.name)));
    }
    EXPECT_EQ(FolderListing().size(), 8u);
}

TEST_F(PhotoWriter, TheFileHoldsExactlyTheseSegments) {
    SetFrame(BlockFrame(64, 48));
    Save();
    const std::vector<Segment> segments = Segments(ReadFile(Photo("00000001.jpeg")));
    std::vector<std::pair<int, int>> shape;
    for (const Segment& s : segments) shape.emplace_back(s.marker, s.length);
    EXPECT_EQ(shape, (std::vector<std::pair<int, int>>{{0xD8, 0},
                                                       {0xE0, 16},
                                                       {0xDB, 67},
                                                       {0xDB, 67},
                                                       {0xC0, 17},
                                                       {0xC4, 31},
                                                       {0xC4, 181},
                                                       {0xC4, 31},
                                                       {0xC4, 181},
                                                       {0xDA, 12},
                                                       {0xD9, 0}}));
    ASSERT_EQ(segments.size(), 11u);
    // JFIF 1.01, no density unit, density 1 x 1, no thumbnail.
    EXPECT_EQ(segments[1].body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    // Baseline tables of quality 80, luminance then chrominance.
    Bytes luminance{0x00}, chrominance{0x01};
    const Bytes l = QualityEighty(kLuminance), c = QualityEighty(kChrominance);
    luminance.insert(luminance.end(), l.begin(), l.end());
    chrominance.insert(chrominance.end(), c.begin(), c.end());
    EXPECT_EQ(segments[2].body, luminance);
    EXPECT_EQ(segments[3].body, chrominance);
    // 8 bits, 48 x 64, Y 2x2 on table 0, Cb and Cr 1x1 on table 1.
    EXPECT_EQ(segments[4].body, (Bytes{8, 0, 48, 0, 64, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
    EXPECT_EQ(segments[5].body[0], 0x00);
    EXPECT_EQ(segments[6].body[0], 0x10);
    EXPECT_EQ(segments[7].body[0], 0x01);
    EXPECT_EQ(segments[8].body[0], 0x11);
    EXPECT_EQ(segments[9].body, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST_F(PhotoWriter, EncodesWithTheFloatingPointTransform) {
    // 99 wide: rows end in pixels that are converted one by one, and the
    // image ends inside a block.
    const TBitmap frame = BlockFrame(99, 70);
    SetFrame(frame);
    Save();
    const Bytes photo = ReadFile(Photo("00000001.jpeg"));
    EXPECT_EQ(photo, ReferenceJpeg(frame, JpegTransform::FloatingPoint));
    EXPECT_NE(photo, ReferenceJpeg(frame, JpegTransform::Integer));
}

// Noise in every channel of every pixel: a file from swapped, shifted or
// padded rows differs from the reference in its coded data.
TBitmap NoisyFrame(int w, int h) {
    TBitmap frame(w, h, pf24bit);
    std::uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            frame.ScanLine(y)[x] = static_cast<std::uint8_t>((seed >> 24) / 2 + 40 * (x % 3));
        }
    return frame;
}

struct FrameSize {
    std::string name;
    int width, height;
};

class PhotoWriterFrameSizes : public PhotoWriter, public ::testing::WithParamInterface<FrameSize> {};

// The frame's rows go to libjpeg as blue-green-red in place; the file must
// be the very one red-green-blue rows give, whatever the row padding.
TEST_P(PhotoWriterFrameSizes, WritesTheFileLibjpegMakesFromRedGreenBlueRows) {
    const TBitmap frame = NoisyFrame(GetParam().width, GetParam().height);
    SetFrame(frame);
    Save();
    EXPECT_EQ(ReadFile(Photo("00000001.jpeg")), ReferenceJpeg(frame, JpegTransform::FloatingPoint));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PhotoWriterFrameSizes,
                         ::testing::Values(FrameSize{"Webcam", 640, 480}, FrameSize{"PaddedRows", 321, 17},
                                           FrameSize{"OnePixel", 1, 1}, FrameSize{"OneTallColumn", 1, 75},
                                           FrameSize{"FullHd", 1920, 1080}),
                         [](const ::testing::TestParamInfo<FrameSize>& c) { return c.param.name; });

TEST_F(PhotoWriter, KeepsColoursAndTheRightWayUp) {
    // Red over blue: swapped channels or rows handed bottom first both show.
    TBitmap frame = SolidFrame(640, 480, clBlue);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 640; ++x) frame.Canvas()->SetPixels(x, y, clRed);
    SetFrame(frame);
    Save();
    const Decoded d = Decode(ReadFile(Photo("00000001.jpeg")));
    ASSERT_EQ(d.width, 640);
    ASSERT_EQ(d.height, 480);
    EXPECT_GT(d.R(320, 100), 240);
    EXPECT_LT(d.B(320, 100), 15);
    EXPECT_LT(d.G(320, 100), 15);
    EXPECT_GT(d.B(320, 400), 240);
    EXPECT_LT(d.R(320, 400), 15);
}

TEST_F(PhotoWriter, TheThumbnailIsThePlainStretchOfTheWholeFrame) {
    const TBitmap frame = BlockFrame(640, 480);
    SetFrame(frame);
    Save();
    const TBitmap* thumb = form.Image2->Picture()->Graphic();
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->Width(), 80);
    ASSERT_EQ(thumb->Height(), 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(win::GetDibPixel(thumb->Dib(), x, y), win::GetDibPixel(frame.Dib(), 8 * x, 8 * y))
                << x << "," << y;

    // Its own copy: a later frame in Image1 leaves it as it was.
    const win::Dib before = thumb->Dib();
    SetFrame(SolidFrame(640, 480, clWhite));
    EXPECT_EQ(form.Image2->Picture()->Graphic()->Dib().bits, before.bits);
}

TEST_F(PhotoWriter, MakesTheFolderWhenMissingAndLeavesItAloneWhenThere) {
    ASSERT_FALSE(fs::exists(Folder()));
    Save();
    EXPECT_TRUE(fs::is_directory(Folder()));
    Put(Photo("notes.txt"), "mine");
    Save();
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg", "00000002.jpeg", "notes.txt"}));
    EXPECT_EQ(ReadFile(Photo("notes.txt")), Bytes({'m', 'i', 'n', 'e'}));
}

TEST_F(PhotoWriter, ReadsTheDesktopAfreshForTheFolderTestTheCreationAndThePath) {
    int queries = 0;
    session.Machine().Regedit().AfterEachRead([&] { ++queries; });
    Save();  // folder missing: test, creation, path
    EXPECT_EQ(queries, 6);
    queries = 0;
    Save();  // folder there: test, path
    EXPECT_EQ(queries, 4);

    // The path is built from its own read: a desktop that moves after the
    // folder test gets the photo.
    const std::string other = session.DriveCFolder() + "/Autre/Fulgrenix";
    fs::create_directories(other);
    session.Machine().Regedit().AfterEachRead([&, n = 0]() mutable {
        if (++n == 2)
            session.Machine().Regedit().SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop",
                                                  "C:\\Autre");
    });
    Save();
    EXPECT_TRUE(fs::is_regular_file(other + "/00000003.jpeg"));
    EXPECT_FALSE(fs::exists(Photo("00000003.jpeg")));
}

TEST_F(PhotoWriter, AFileNamedFulgrenixFailsTheSaveNamingThePhotoPath) {
    Save();
    fs::remove_all(Folder());
    Put(Folder(), "not a folder");
    EXPECT_EQ(SaveError<EFCreateError>(),
              "Impossible de créer le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\00000002.jpeg\". "
              "Le chemin d'accès spécifié est introuvable");
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "1");
    EXPECT_NE(form.Image2->Picture()->Graphic(), nullptr);
}

TEST_F(PhotoWriter, AfterAFailedSaveTheNextUsesTheNextNumber) {
    fs::create_directories(Folder());
    session.Machine().Storage().SetFolderReadOnly(std::string(ProgramSession::Desktop) + "\\Fulgrenix", true);
    EXPECT_EQ(SaveError<EFCreateError>(),
              "Impossible de créer le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\00000001.jpeg\". Accès refusé");
    EXPECT_EQ(form.Label2->Caption(), "");
    session.Machine().Storage().SetFolderReadOnly(std::string(ProgramSession::Desktop) + "\\Fulgrenix", false);
    Save();
    EXPECT_EQ(form.Label2->Caption(), "2");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000002.jpeg"}));
}

TEST_F(PhotoWriter, WithoutTheKeyOrTheValuePhotosGoToTheRootOfDriveC) {
    win::RegistryEditor registry = session.Machine().Regedit();
    registry.RemoveValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop");
    Save();  // "" + "\Fulgrenix": the root of the current drive
    registry.RemoveKey(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS);
    Save();  // "C:\" + "\Fulgrenix", the doubled separator collapsing
    const std::string root = session.DriveCFolder() + "/Fulgrenix/";
    EXPECT_TRUE(fs::is_regular_file(root + "00000001.jpeg"));
    EXPECT_TRUE(fs::is_regular_file(root + "00000002.jpeg"));
}

TEST_F(PhotoWriter, AReadOnlyShellFoldersKeyStillGivesTheDesktop) {
    session.Machine().Regedit().SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, KEY_READ);
    Save();
    EXPECT_TRUE(fs::is_regular_file(Photo("00000001.jpeg")));
    EXPECT_FALSE(fs::exists(session.DriveCFolder() + "/Fulgrenix"));
}

// The counter shows this run's photos; the files continue after the earlier
// run's, which stay as they were.
TEST_F(PhotoWriter, InAUsedFolderTheCountIsThisRunsAndTheNumbersGoOn) {
    fs::create_directories(Folder());
    for (int n = 1; n <= 300; ++n) Put(Photo(PhotoFileName(n)), "earlier " + std::to_string(n));
    Save();
    EXPECT_EQ(form.PhotoCount, 1);
    EXPECT_EQ(form.Label2->Caption(), "1");
    EXPECT_TRUE(fs::is_regular_file(Photo("00000301.jpeg")));
    Save();
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "2");
    EXPECT_TRUE(fs::is_regular_file(Photo("00000302.jpeg")));
    for (int n : {1, 150, 300}) {
        const std::string text = "earlier " + std::to_string(n);
        EXPECT_EQ(ReadFile(Photo(PhotoFileName(n))), Bytes(text.begin(), text.end()));
    }
    EXPECT_EQ(FolderListing().size(), 302u);
}

TEST_F(PhotoWriter, AFreeNumberInAGapIsTakenAndNoTakenOneReplaced) {
    fs::create_directories(Folder());
    for (int n : {1, 2, 3, 5, 6}) Put(Photo(PhotoFileName(n)), "earlier");
    Save();
    Save();
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "2");
    EXPECT_EQ(FolderListing(),
              (std::vector<std::string>{"00000001.jpeg", "00000002.jpeg", "00000003.jpeg", "00000004.jpeg",
                                        "00000005.jpeg", "00000006.jpeg", "00000007.jpeg"}));
    EXPECT_EQ(ReadFile(Photo("00000005.jpeg")), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

// Another program on the same folder takes the very name this photo was
// being written under: neither photo is lost, each has its own number.
TEST_F(PhotoWriter, ANameTakenWhileThePhotoIsWrittenPassesItToTheNextNumber) {
    Save();
    const Bytes theirs{'t', 'h', 'e', 'i', 'r', 's'};
    session.Machine().Storage().AfterEachCreate([&, done = false]() mutable {
        if (std::exchange(done, true)) return;
        std::ofstream(Photo("00000002.jpeg"), std::ios::binary).write("theirs", 6);
    });
    Save();
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "2");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg", "00000002.jpeg", "00000003.jpeg"}));
    EXPECT_EQ(ReadFile(Photo("00000002.jpeg")), theirs);
    EXPECT_EQ(Decode(ReadFile(Photo("00000003.jpeg"))).width, 64);
    EXPECT_TRUE(session.ErrorReports().empty());
}

TEST_F(PhotoWriter, AFullDiskLeavesNoShortFile) {
    Save();
    session.Machine().Storage().SetFreeSpace(200);  // less than one photo
    EXPECT_EQ(SaveError<EWriteError>(),
              "Impossible d'écrire le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\00000002.jpeg\". "
              "Espace insuffisant sur le disque");
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "1");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg"}));
    session.Machine().Storage().SetFreeSpace(std::nullopt);
    Save();
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg", "00000003.jpeg"}));
    EXPECT_EQ(session.Machine().Monitor().OpenFiles(), 0u);
}

// A network share or a full quota can take every byte and fail only when
// the file is closed: the photo did not make it, as with a short write.
TEST_F(PhotoWriter, AFailedCloseFailsTheSaveAndLeavesNoFile) {
    Save();
    session.Machine().Storage().SetWriteBehind(true);
    session.Machine().Storage().SetFreeSpace(200);
    EXPECT_EQ(SaveError<EWriteError>(),
              "Impossible d'écrire le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\00000002.jpeg\". "
              "Espace insuffisant sur le disque");
    EXPECT_EQ(form.PhotoCount, 2);
    EXPECT_EQ(form.Label2->Caption(), "1");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg"}));
    EXPECT_EQ(session.Machine().Monitor().OpenFiles(), 0u);
}

// The photo never had its name, so even a folder where nothing can be
// removed any more keeps no cut file.
TEST_F(PhotoWriter, APartialFileIsNeverLeftEvenWhereNothingCanBeRemoved) {
    Save();
    const std::string folder = std::string(ProgramSession::Desktop) + "\\Fulgrenix";
    // The folder turns read-only while the photo is being written.
    session.Machine().Storage().AfterEachCreate([&] { session.Machine().Storage().SetFolderReadOnly(folder, true); });
    session.Machine().Storage().SetFreeSpace(200);
    EXPECT_EQ(SaveError<EWriteError>(),
              "Impossible d'écrire le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\00000002.jpeg\". "
              "Espace insuffisant sur le disque");
    EXPECT_EQ(form.Label2->Caption(), "1");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg"}));
    EXPECT_EQ(session.Machine().Monitor().OpenFiles(), 0u);
}

TEST_F(PhotoWriter, AFailedEncodingLeavesNoFile) {
    form.Image1->Picture()->SetBitmap(nullptr);  // nothing to encode
    EXPECT_EQ(SaveError<EJPEG>(), Format("Erreur JPEG #%d", {static_cast<int>(JERR_EMPTY_IMAGE)}));
    EXPECT_EQ(form.PhotoCount, 1);
    EXPECT_EQ(form.Label2->Caption(), "");
    EXPECT_TRUE(FolderListing().empty());
    EXPECT_EQ(session.Machine().Monitor().OpenFiles(), 0u);
}

TEST_F(PhotoWriter, TheCountStopsAtItsLargestValue) {
    form.PhotoCount = INT_MAX;
    form.Label2->SetCaption("2147483647");
    EXPECT_EQ(SaveError(), "Nombre maximal de photos atteint");
    EXPECT_EQ(form.PhotoCount, INT_MAX);
    EXPECT_EQ(form.Image2->Picture()->Graphic(), nullptr);
    EXPECT_FALSE(fs::exists(Folder()));

    // The last name taken by an earlier run leaves no number either.
    fs::create_directories(Folder());
    Put(Photo("02147483647.jpeg"), "earlier");
    form.PhotoCount = INT_MAX - 1;
    EXPECT_EQ(SaveError(), "Nombre maximal de photos atteint");
    EXPECT_EQ(ReadFile(Photo("02147483647.jpeg")), Bytes({'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

TEST_F(PhotoWriter, EveryTriggeredTickSavesAPhoto) {
    session.PutOnClipboard(SolidFrame(640, 480, 0x102030));
    form.TrackBar1->SetPosition(100);  // threshold 0: every frame triggers
    session.Click(form.Button1);
    session.RunFor(3 * 41);
    EXPECT_EQ(form.FrameCount, 3);
    EXPECT_EQ(form.PhotoCount, 3);
    EXPECT_EQ(form.Label2->Caption(), "3");
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg", "00000002.jpeg", "00000003.jpeg"}));
    EXPECT_EQ(Decode(ReadFile(Photo("00000003.jpeg"))).width, 640);
    EXPECT_TRUE(session.ErrorReports().empty());
}

// A power cut keeps the name only of what reached the disk: each photo's
// bytes are synced while it is still under its staging name, and its name
// is synced once it has it. A photo that failed makes no sync at all.
TEST_F(PhotoWriter, EachPhotoIsSyncedWholeBeforeItTakesItsNameAndItsFolderAfter) {
    struct Seen {
        win::SyncKind kind;
        std::string path;
        bool named;                 // the photo's name was there already
        std::size_t staged_photos;  // staging files that decode whole, in the folder
    };
    std::vector<Seen> seen;
    std::string photo_being_named;
    session.Machine().Storage().AtEachSync([&](win::SyncKind kind, const std::string& path) {
        if (kind == win::SyncKind::file_data) photo_being_named = path;
        std::size_t staged = 0;
        for (const std::string& name : FolderListing())
            if (host::is_staging_name(name)) {
                const Bytes bytes = ReadFile(Photo(name));
                const bool ends = bytes.size() > 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
                if (ends && Decode(bytes).width == 64) ++staged;
            }
        seen.push_back({kind, path, fs::exists(photo_being_named), staged});
    });
    Save();
    Save();
    session.Machine().Storage().SetFreeSpace(200);  // less than one photo
    EXPECT_NE(SaveError<EWriteError>(), "");
    session.Machine().Storage().SetFreeSpace(std::nullopt);

    ASSERT_EQ(seen.size(), 4u);
    for (int photo = 0; photo < 2; ++photo) {
        const Seen& data = seen[2 * photo];
        const Seen& folder = seen[2 * photo + 1];
        SCOPED_TRACE(photo);
        EXPECT_EQ(data.kind, win::SyncKind::file_data);
        EXPECT_EQ(data.path, Photo(PhotoFileName(photo + 1)));
        EXPECT_FALSE(data.named);
        EXPECT_EQ(data.staged_photos, 1u);
        EXPECT_EQ(folder.kind, win::SyncKind::folder);
        EXPECT_EQ(folder.path, Folder());
        EXPECT_TRUE(folder.named);
        EXPECT_EQ(folder.staged_photos, 0u);
    }
    const win::DiskSyncs syncs = session.Machine().Storage().Syncs();
    EXPECT_EQ(syncs.files, 2u);
    EXPECT_EQ(syncs.folders, 2u);
    EXPECT_EQ(FolderListing(), (std::vector<std::string>{"00000001.jpeg", "00000002.jpeg"}));
}

}  // namespace
