/*
 * Checks parse_file, which hands a text to the IES or the EULUMDAT reader according to the format
 * given. Good files must give matching tables, while damaged or cut files must come back as errors
 * and not as crashes. The last test runs the readers in child processes with little memory to
 * spare, so that a reader trusting the counts declared in a file fails it.
 */
#include "photometry/file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;

// Binary mode keeps the line endings as they are in the file, which matters for the tests that cut
// the text at given bytes.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    EXPECT_TRUE(in) << p;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::filesystem::path data = ORETH_TEST_DATA;

TEST(ParseFile, ChoosesTheReaderByFormat) {
    const std::string ies = read_file(data / "ies" / "rotational_2002.ies");
    const std::string ldt = read_file(data / "ldt" / "isym1_rotational.ldt");
    auto a = file::parse_file(FileFormat::Ies, ies);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->format, FileFormat::Ies);
    auto b = file::parse_file(FileFormat::Ldt, ldt);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->format, FileFormat::Ldt);
    // The format is taken from the caller and not guessed from the content, so a file given to the
    // wrong reader fails.
    auto wrong = file::parse_file(FileFormat::Ies, ldt);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().kind, Kind::Version);
    auto wrong2 = file::parse_file(FileFormat::Ldt, ies);
    ASSERT_FALSE(wrong2.ok());
    EXPECT_EQ(wrong2.error(), PhotometryError(Kind::NotANumber, "ityp", 2, "'[TEST] ORL-2002-01' is not a number"));
}

TEST(ParseFile, TheSameLuminaireAsIesAndEulumdatGivesTheSameTable) {
    // Written by hand twice: candela for a 1250 lm lamp in the IES file, cd/klm in the EULUMDAT one.
    auto ies = file::parse_file(FileFormat::Ies, read_file(data / "ies" / "pair_quadrant.ies"));
    auto ldt = file::parse_file(FileFormat::Ldt, read_file(data / "ldt" / "pair_quadrant.ldt"));
    ASSERT_TRUE(ies.ok()) << ies.error().message;
    ASSERT_TRUE(ldt.ok()) << ldt.error().message;
    const IntensityTable& a = ies->table;
    const IntensityTable& b = ldt->table;
    EXPECT_EQ(a.symmetry(), b.symmetry());
    EXPECT_EQ(a.c_deg(), b.c_deg());
    EXPECT_EQ(a.gamma_deg(), b.gamma_deg());
    ASSERT_EQ(a.values().size(), b.values().size());
    for (std::size_t i = 0; i < a.values().size(); ++i) {
        SCOPED_TRACE(i);
        // The relative part allows for the different scaling of the two files. The small absolute
        // part keeps the tolerance above zero where the intensity is zero.
        EXPECT_NEAR(a.values()[i], b.values()[i], 1e-9 * a.values()[i] + 1e-12);
    }
    EXPECT_NEAR(ies->luminaire_lumens, ldt->luminaire_lumens, 1e-9);
    EXPECT_EQ(ies->lamp_lumens, ldt->lamp_lumens);
    EXPECT_EQ(ies->opening_mm, ldt->opening_mm);
    EXPECT_EQ(ies->watts, ldt->watts);
}

TEST(ParseFile, EveryMalformedTextComesBackAsAnErrorFromBothReaders) {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"ies", "ldt"}) {
        for (const auto& e : std::filesystem::directory_iterator(data / dir / "malformed")) files.push_back(e.path());
    }
    // Guards against an empty or misplaced data directory, with which the loop would pass without
    // testing anything.
    ASSERT_GE(files.size(), 40u);
    for (const auto& p : files) {
        SCOPED_TRACE(p.filename().string());
        const std::string text = read_file(p);
        // Each file goes to both readers, so a malformed text of one format must not pass as the
        // other.
        for (FileFormat f : {FileFormat::Ies, FileFormat::Ldt}) {
            auto r = file::parse_file(f, text);
            ASSERT_FALSE(r.ok());
            EXPECT_FALSE(r.error().message.empty());
        }
        // Every prefix of the text fails too, cut at any byte.
        for (std::size_t n = 0; n < text.size(); n += 7) {
            // The cut moves on by 7 bytes, starting with the empty text. The view shares the text,
            // so no prefix is copied.
            EXPECT_FALSE(file::parse_file(FileFormat::Ies, std::string_view(text).substr(0, n)).ok());
            EXPECT_FALSE(file::parse_file(FileFormat::Ldt, std::string_view(text).substr(0, n)).ok());
        }
    }
}

TEST(ParseFile, EveryTruncationOfAGoodFileFailsWithoutCrashing) {
    for (const char* name : {"ies/full_2019.ies", "ies/quadrant_2019_tilt.ies", "ldt/isym3_c90.ldt"}) {
        SCOPED_TRACE(name);
        const std::string text = read_file(data / name);
        const FileFormat format = std::string_view(name).starts_with("ies") ? FileFormat::Ies : FileFormat::Ldt;
        // The whole file must parse first; otherwise the failures below would say nothing about
        // the cuts.
        ASSERT_TRUE(file::parse_file(format, text).ok());
        // Cutting inside the last token can leave a valid shorter number; stop before it.
        const std::size_t last = text.find_last_of(" \n", text.size() - 3);
        for (std::size_t n = 0; n < last; ++n) {
            EXPECT_FALSE(file::parse_file(format, std::string_view(text).substr(0, n)).ok()) << n;
        }
    }
}

// Reads the current size of the address space from the VmSize line, which Linux gives in kB.
// Returns 0 when there is no such line.
[[maybe_unused]] std::uint64_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            std::uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        // Skips the rest of a line that is not wanted. key serves only as a buffer here, as the
        // loop overwrites it.
        std::getline(status, key);
    }
    return 0;
}

/// Runs `parse` in a child process whose address space may grow by at most `headroom` bytes;
/// true when it finishes and `parse` returns true.
[[maybe_unused]] bool runs_within(std::uint64_t headroom, const std::function<bool()>& parse) {
    // A limit on address space cannot be confined to one call, so it is set in a child and the
    // test process stays unlimited.
    const pid_t pid = fork();
    if (pid == 0) {
        // The limit is an absolute size, so what the process already occupies is added to the
        // headroom.
        const rlimit limit{address_space_bytes() + headroom, address_space_bytes() + headroom};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        try {
            // _exit ends the child without running the exit handlers or flushing the buffers
            // inherited from the test process. The code is 0 when parse returns true, 1 when it
            // returns false, 2 for an exception such as a failed allocation, and 3 when the limit
            // could not be set.
            _exit(parse() ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has not exited normally and so counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ParseFile, FilesDeclaringHugeCountsFailFastInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit would allow";
#else
    // 10000 x 10000 values declared in 60 bytes of counts.
    const std::string tiny = "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 10000 10000 1 2 0 0 0\n1 1 10\n";
    // The same counts with both angle lists present: the reader gets as far as the candela block.
    std::string angles = "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 10000 10000 1 2 0 0 0\n1 1 10\n";
    // 9999 angles from the loop and the closing 90 make the declared 10000. The step of 0.009 ends
    // at 89.982, so the list keeps rising; the horizontal list does the same up to 360.
    for (int i = 0; i < 9999; ++i) angles += std::to_string(i * 0.009) + (i % 10 == 9 ? "\n" : " ");
    angles += "90\n";
    for (int i = 0; i < 9999; ++i) angles += std::to_string(i * 0.036) + (i % 10 == 9 ? "\n" : " ");
    angles += "360";
    angles += "\n";
    // EULUMDAT with 3600 x 3600 values declared.
    std::string ldt = read_file(data / "ldt" / "malformed" / "huge_counts.ldt");
    std::string ldt_angles = "x\n1\n0\n3600\n0.1\n3600\n0.05\n\n\n\n\n\n0\n0\n0\n0\n0\n0\n0\n0\n0\n100\n80\n1\n0\n1\n1\n"
                             "L\n1000\n3000\n80\n10\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n";
    // These lists end at 359.9 and 179.95. The 3600 * 3600 values declared would take about 104 MB
    // as doubles, which is also more than the headroom.
    for (int i = 0; i < 3600; ++i) ldt_angles += std::to_string(i * 0.1) + "\n";
    for (int i = 0; i < 3600; ++i) ldt_angles += std::to_string(i * 0.05) + "\n";

    constexpr std::uint64_t headroom = 64u << 20;  // far below the 800 MB the counts would ask for
    // The text is built before the fork, so its memory is part of the starting size and not of the
    // headroom.
    EXPECT_TRUE(runs_within(headroom, [&] {
        auto r = file::parse_file(FileFormat::Ies, tiny);
        // The text ends before the first angle list, so the reader must stop there and not set
        // aside room for the intensities.
        return !r.ok() && r.error().kind == Kind::UnexpectedEnd && r.error().field == "verticalAngles";
    }));
    EXPECT_TRUE(runs_within(headroom, [&] {
        auto r = file::parse_file(FileFormat::Ies, angles);
        // Both angle lists are read, and the missing values are noticed by counting what is there.
        return !r.ok() && r.error().message == "expected 100000000 intensity values, found 0";
    }));
    EXPECT_TRUE(runs_within(headroom, [&] { return !file::parse_file(FileFormat::Ldt, ldt).ok(); }));
    EXPECT_TRUE(runs_within(headroom, [&] {
        auto r = file::parse_file(FileFormat::Ldt, ldt_angles);
        return !r.ok() && r.error().message == "expected 12960000 intensity values, found 0";
    }));
#endif
}

}  // namespace
}  // namespace oreth::photometry
