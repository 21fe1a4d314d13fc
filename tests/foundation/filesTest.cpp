/*
 * Checks the ZRN helpers for files, matrices, name lists, strings and bytes against exact results.
 * The disk tests work in a directory given by the fixture: they build names with Path, lay down
 * input with Write, call a helper and compare what Read returns. Where a helper is meant to end
 * the process, EXPECT_EXIT runs the call in a child and compares the exit code and the error text,
 * so the test's own streams and containers stay as they were. Readers are held to regular files
 * while writers may also take devices, and the in-place update must either replace the whole file
 * or leave it alone.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/childRun.h"
#include "support/programRun.h"
#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;

// Called as the programs call them: from outside the namespace.
using namespace ZRN;

// Adds nothing to its base, but TEST_F uses the class name as the suite name. The alias below
// shares the fixture under a name ending in DeathTest, and GoogleTest runs suites named that way
// before the others.
class Files : public zrn_test::TempDirTest
{
};
using FilesDeathTest = Files;

// Names are passed both as std::string and as C strings, so a change to the openers' parameters
// has to keep both forms working.
TEST_F(Files, OpenersReadAndTruncate)
{
    // These 25 bytes are longer than the 4 written next, so an opener that did not truncate would
    // leave a visible tail.
    const std::string name = Write("a.txt", "old content that is long\n");
    std::fstream out;
    OpenWriteStrmAscii(out, name);
    out << "new\n";
    // Closing flushes the buffered text; without it Read could still find an empty file.
    out.close();
    EXPECT_EQ(Read(name), "new\n");

    std::fstream in;
    OpenReadStrmAscii(in, name.c_str());
    std::string word;
    in >> word;
    EXPECT_EQ(word, "new");

    std::fstream bout;
    OpenWriteStrmBinary(bout, name.c_str());
    // Values that careless handling would damage: a NUL ends a C string, a newline may be
    // translated in text mode, and 0xff can be mistaken for end of file.
    const char bytes[3] = {'\0', '\n', '\xff'};
    bout.write(bytes, 3);
    bout.close();
    std::fstream bin;
    OpenReadStrmBinary(bin, name);
    // Asks for 4 bytes where 3 were written, so a count of 3 shows that nothing was lost and
    // nothing was added.
    char back[4] = {};
    bin.read(back, 4);
    EXPECT_EQ(bin.gcount(), 3);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
}

TEST_F(FilesDeathTest, OpenFailureNamesTheFile)
{
    const std::string missing = Path("a.txt");
    const std::string message = Exactly("Error while opening file :" + missing + "\n");
    // One stream serves all four checks because each open happens in a child process, which leaves
    // this object closed.
    std::fstream strm;
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmAscii(strm, missing); }, ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmBinary(strm, missing.c_str()); }, ::testing::ExitedWithCode(1),
                message);
    // Opening for writing creates a missing file, so a write failure needs a directory that does
    // not exist.
    const std::string noDir = Path("no/such/dir.txt");
    EXPECT_EXIT({ OnlyErrorStream(); OpenWriteStrmAscii(strm, noDir.c_str()); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + noDir + "\n"));
    EXPECT_EXIT({ OnlyErrorStream(); OpenWriteStrmBinary(strm, noDir); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + noDir + "\n"));
}

// On Linux a directory can be opened for reading and fails at the first read. A helper that tests
// only the open would take it for a file with no content and carry on.
TEST_F(FilesDeathTest, DirectoryIsAnOpenFailureNotAnEmptyFile)
{
    const std::string message = Exactly("Error while opening file :" + dir + "\n");
    std::fstream strm;
    std::vector<std::vector<int>> mat;
    std::vector<std::string> names;
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmAscii(strm, dir); }, ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmBinary(strm, dir); }, ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); ReadIntMatrix(dir, mat); }, ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); ReadNameList(dir, names); }, ::testing::ExitedWithCode(1), message);
    // The list is still empty here, as the reader above ran in a child. The failure must therefore
    // come from opening the name and not from writing an item.
    EXPECT_EXIT({ OnlyErrorStream(); SaveNameList(dir, names); }, ::testing::ExitedWithCode(1), message);
}

// Every reader of the library, each run in a child with an alarm so that a
// reader that blocks on the FIFO, or reads /dev/zero for ever, fails the test
// instead of hanging it.
TEST_F(FilesDeathTest, ReadersOpenRegularFilesOnly)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The three names fail in different ways if accepted: the FIFO waits for a writer, /dev/zero
    // has no end, and /dev/null looks like an empty file. In the last case the child would run
    // past the call without exiting, which also fails the test.
    for (const std::string& name : {fifo, std::string("/dev/zero"), std::string("/dev/null")})
    {
        SCOPED_TRACE(name);
        const std::string message = Exactly("Error while opening file :" + name + "\n");
        std::fstream strm;
        std::vector<std::vector<int>> ints;
        std::vector<std::vector<float>> floats;
        std::vector<std::string> names;
        Vector3D<float> offset;
        // The alarm is set inside the block, so it ticks in the child. If it fires, SIGALRM kills
        // the child, and death by a signal does not match ExitedWithCode(1).
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); OpenReadStrmAscii(strm, name); }, ::testing::ExitedWithCode(1),
                    message);
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); OpenReadStrmBinary(strm, name.c_str()); },
                    ::testing::ExitedWithCode(1), message);
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); ReadIntMatrix(name, ints); }, ::testing::ExitedWithCode(1),
                    message);
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); ReadFloatMatrix(name, floats); }, ::testing::ExitedWithCode(1),
                    message);
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); ReadNameList(name, names); }, ::testing::ExitedWithCode(1),
                    message);
        EXPECT_EXIT({ OnlyErrorStream(); alarm(5); GetOffsetFromMHD(name.c_str(), offset); },
                    ::testing::ExitedWithCode(1), message);
    }
}

TEST_F(Files, WritersStillTakeDevices)
{
    std::fstream out;
    OpenWriteStrmAscii(out, "/dev/null");
    out << "gone\n";
    out.close();
    // Looks at the stream after close because the text is buffered: a write error may show up only
    // at that last flush.
    EXPECT_FALSE(out.fail());
    std::vector<std::vector<int>> mat{{1, 2}};
    SaveIntMatrix("/dev/null", mat); // ends the process on failure
    std::vector<std::string> names{"a"};
    SaveNameList("/dev/null", names);
}

// A read that fails is no end of the data: /proc/self/mem is a regular file
// whose first bytes cannot be read, and a line of 512 MiB of NULs in a sparse
// file cannot be held under a low address-space limit.
TEST_F(FilesDeathTest, AFailedReadEndsTheProcess)
{
    const std::string mem = "/proc/self/mem";
    const std::string huge = Write("huge.txt", "");
    // Extending the empty file with truncate gives it its size without storing the data, so the
    // test takes hardly any disk space.
    ASSERT_EQ(truncate(huge.c_str(), 512L << 20), 0);
    // Room for what the process holds now and 128 MiB more.
    const auto limitAddressSpace = [] {
        // The first number in statm is the total program size in pages. With 10000 pages of 4096
        // bytes the limit becomes 40960000 + 134217728 = 175177728 bytes, far too little for a
        // line of 512 MiB.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (128L << 20);
        const rlimit limit = {bytes, bytes};
        // The limit holds for the calling process and lowers the hard limit too, which an ordinary
        // process cannot raise again. Hence the lambda is called inside the EXPECT_EXIT blocks; in
        // the parent it would restrict the tests that follow.
        setrlimit(RLIMIT_AS, &limit);
    };
    std::vector<std::string> inputs = {mem};
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer's shadow memory does not fit under such a limit
    inputs.push_back(huge);
#endif
    for (const std::string& name : inputs)
    {
        SCOPED_TRACE(name);
        // The text says reading, not opening: these inputs must pass the check for regular files
        // and fail later, when data is fetched. A reader that took the failure for the end of the
        // file would return an empty result instead.
        const std::string message = Exactly("Error while reading file :" + name + "\n");
        std::vector<std::vector<int>> ints;
        std::vector<std::vector<float>> floats;
        std::vector<std::string> names;
        Vector3D<float> spacing;
        EXPECT_EXIT({ OnlyErrorStream(); limitAddressSpace(); ReadIntMatrix(name, ints); },
                    ::testing::ExitedWithCode(1), message);
        EXPECT_EXIT({ OnlyErrorStream(); limitAddressSpace(); ReadFloatMatrix(name, floats); },
                    ::testing::ExitedWithCode(1), message);
        EXPECT_EXIT({ OnlyErrorStream(); limitAddressSpace(); ReadNameList(name, names); },
                    ::testing::ExitedWithCode(1), message);
        EXPECT_EXIT({ OnlyErrorStream(); limitAddressSpace(); GetDimsFromMHD(name.c_str(), spacing); },
                    ::testing::ExitedWithCode(1), message);
    }
}

// Outputs are one file when they exist as one (links count), or when their
// paths agree once ".", "..", repeated slashes and links are resolved.
TEST_F(Files, OutputsThatAreOneFileAreNamedTogether)
{
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    Write("d/old.txt", "old\n");
    ASSERT_EQ(mkdir(Path("d/e").c_str(), 0755), 0);
    // A relative link target is resolved from the directory that holds the link, so "d" here means
    // the d made above.
    Link("d", "l", zrn_test::LinkKind::Symbolic);
    Link("d/e", "deep", zrn_test::LinkKind::Symbolic);
    Link("d/old.txt", "hard.txt", zrn_test::LinkKind::Hard);
    Link("d/new.txt", "dangling", zrn_test::LinkKind::Symbolic);
    // No step of this test creates d/new.txt, so cases with fresh depend on resolving paths.
    // d/old.txt exists and has a second hard link, a match that no comparison of paths could find.
    const std::string fresh = Path("d/new.txt"), old = Path("d/old.txt");
    // The pair of cases with deep/.. fixes the order of resolving. The link deep leads to d/e, so
    // its parent is d and the path ends at d/new.txt. Dropping "deep/.." as text would give
    // new.txt in the top directory, which must not match.
    const struct
    {
        const char* what;
        std::string first, second;
        bool same;
    } cases[] = {
        {"one spelling", fresh, fresh, true},
        {"a dot", fresh, Path("d/./new.txt"), true},
        {"a dot dot", fresh, Path("d/../d/new.txt"), true},
        {"repeated slashes", fresh, dir + "//d///new.txt", true},
        {"a linked directory", fresh, Path("l/new.txt"), true},
        {"a dot dot after a linked directory", fresh, Path("deep/../new.txt"), true},
        {"a dot dot after a linked directory, read as text", Path("new.txt"), Path("deep/../new.txt"), false},
        {"a link to a file still to be written", fresh, Path("dangling"), true},
        {"a hard link", old, Path("hard.txt"), true},
        {"an existing file through a linked directory", old, Path("l/old.txt"), true},
        {"other names", fresh, Path("d/other.txt"), false},
        {"an existing file and a new one", old, fresh, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The unrelated name in front makes the clash lie between the second and third entries, so
        // comparing with the first entry alone would miss it. The message names the later output
        // first and the earlier one as its partner; an empty string means no clash.
        EXPECT_EQ(FindOutputOverOutput({Path("unrelated.txt"), c.first, c.second}),
                  c.same ? "the output " + c.second + " is the same file as the output " + c.first +
                               ", which it would overwrite"
                         : "");
    }
    EXPECT_EQ(FindOutputOverOutput({}), "");
}

namespace
{

// Collects the bare names of the entries directly in dir, without entering subdirectories. The
// iterator gives no fixed order, so a set makes the comparison stable. Names that begin with a dot
// are included, so a hidden temporary file left behind would show up.
std::set<std::string> NamesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// An in-place update replaces the file a link names, keeps its permission
// bits and the link, and leaves no other file.
TEST_F(Files, AnInPlaceUpdateReplacesTheFileTheLinkNames)
{
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    const std::string target = Write("d/target.txt", "old content\n");
    Link("d/target.txt", "link.txt", zrn_test::LinkKind::Symbolic);
    // Set with chmod because the mode of a newly created file depends on the umask. It has to come
    // before the updates, which must carry 0640 over to the new content.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // The first round updates the file by its own name, the second through the link. Writing the
    // name into the content makes the rounds differ, so a second update that did nothing would be
    // noticed.
    for (const std::string& name : {target, Path("link.txt")})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReplaceFileByWriting(name, [&name](std::ostream& out) { out << "new " << name << "\n"; }));
        EXPECT_EQ(Read(target), "new " + name + "\n");
        struct stat info;
        // lstat does not follow links, so the next check would fail if the target itself had been
        // turned into one.
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask drops the file type and keeps the permission bits together with setuid, setgid
        // and sticky.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(zrn_test::LinkTarget(Path("link.txt")), "d/target.txt");
        // Both directories are listed, since a leftover file could lie beside the link or beside
        // its target.
        EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"d", "link.txt"}));
        EXPECT_EQ(NamesIn(Path("d")), std::set<std::string>{"target.txt"});
    }
}

// A write that fails (a stream gone bad, a disk full after 4 bytes) or a
// target that is no regular file changes nothing and leaves nothing.
TEST_F(Files, AFailedInPlaceUpdateKeepsTheFile)
{
    const std::string target = Write("target.txt", "old content\n");
    // Some text has already gone into the stream when it turns bad, so partly written content must
    // not reach the target.
    EXPECT_FALSE(ReplaceFileByWriting(target, [](std::ostream& out) {
        out << "new";
        out.setstate(std::ios::badbit);
    }));
    // Runs in a child so that the size limit does not hit the test program. The text has 12 bytes
    // against a limit of 4. Code 3 stands for a returned false and 0 for a claimed success, while
    // exited has to show that the child ended by itself.
    const zrn_test::ChildResult full = zrn_test::RunInChild([&target] {
        zrn_test::LimitFileSize(4);
        std::exit(ReplaceFileByWriting(target, [](std::ostream& out) { out << "new content\n"; }) ? 0 : 3);
    });
    EXPECT_TRUE(full.exited);
    EXPECT_EQ(full.exitCode, 3);
    // A missing target is refused, not created: the listing at the end would otherwise show
    // missing.txt.
    EXPECT_FALSE(ReplaceFileByWriting(Path("missing.txt"), [](std::ostream& out) { out << "new\n"; }));
    EXPECT_FALSE(ReplaceFileByWriting("/dev/null", [](std::ostream& out) { out << "new\n"; }));
    EXPECT_EQ(Read(target), "old content\n");
    EXPECT_EQ(NamesIn(dir), std::set<std::string>{"target.txt"});
}

TEST_F(Files, AnOutputOverAnInputIsNamedWithTheFirstNameOfThatInput)
{
    const std::string matrix = Write("m.txt", "1 2\n");
    const std::string list = Write("list.txt", "a b\n");
    ASSERT_EQ(symlink("m.txt", Path("link.txt").c_str()), 0);
    // A second spelling of m.txt, so the message can show which of two equal inputs was picked.
    const std::string dotted = Path("./m.txt");
    // Outputs that do not exist, or are other files, are no inputs.
    EXPECT_EQ(FindOutputOverInput({Path("new.txt"), list}, {matrix, dotted}), "");
    EXPECT_EQ(FindOutputOverInput({matrix}, {}), "");
    // new.txt passes because it does not exist; link.txt leads to m.txt. Among the inputs,
    // list.txt is another file and dotted stands before matrix, so the message uses the dotted
    // spelling and not the plain one.
    EXPECT_EQ(FindOutputOverInput({Path("new.txt"), Path("link.txt")}, {list, dotted, matrix}),
              "the output " + Path("link.txt") + " is the same file as the input " + dotted +
                  ", which it would overwrite");
}

TEST_F(Files, ReadIntMatrixAppendsOneRowPerNonEmptyLine)
{
    // The tab separates like a blank, the blank after 3 adds no value, and the last line counts
    // although it has no newline. The row {9} already in the matrix must stay in front.
    const std::string name = Write("m.txt", "1 2 3 \n\n4\t5");
    std::vector<std::vector<int>> mat{{9}};
    ReadIntMatrix(name, mat);
    EXPECT_EQ(mat, (std::vector<std::vector<int>>{{9}, {1, 2, 3}, {4, 5}}));
}

TEST_F(Files, MatrixRowsStopAtTheFirstWordThatIsNotANumber)
{
    // A blank-only line is an empty row; "010" is decimal 10; an int row ends at 2.5.
    const std::string name = Write("m.txt", "1 2.5 3\n   \n010 -7 x 8\n");
    // Reading an int from "2.5" takes the 2 and leaves ".5", which is no int, so the row ends as
    // {1, 2} and the 3 is lost. The x ends the third row in both types, so the 8 behind it is
    // dropped.
    std::vector<std::vector<int>> ints;
    ReadIntMatrix(name, ints);
    EXPECT_EQ(ints, (std::vector<std::vector<int>>{{1, 2}, {}, {10, -7}}));
    std::vector<std::vector<float>> floats;
    ReadFloatMatrix(name, floats);
    EXPECT_EQ(floats, (std::vector<std::vector<float>>{{1, 2.5f, 3}, {}, {10, -7}}));
}

TEST_F(Files, ReadVectorFromStringReplaces)
{
    // The old values must go, unlike with the matrix and name readers, which append.
    std::vector<int> dst{7, 7, 7};
    std::string values = " 4 -5  6 ";
    ReadVectorFromString(dst, values);
    EXPECT_EQ(dst, (std::vector<int>{4, -5, 6}));
    // 99999999999 does not fit an int, so extraction fails there and the 2 behind it is not
    // reached.
    std::string tooBig = "1 99999999999 2";
    ReadVectorFromString(dst, tooBig);
    EXPECT_EQ(dst, (std::vector<int>{1}));
    std::vector<float> fdst;
    std::string floatValues = "1e-3 .5 -2";
    ReadVectorFromString(fdst, floatValues);
    EXPECT_EQ(fdst, (std::vector<float>{0.001f, 0.5f, -2}));
}

TEST_F(Files, SavedMatricesEndEveryValueWithABlank)
{
    std::vector<std::vector<int>> ints{{1, 2}, {3}};
    SaveIntMatrix(Path("i.txt"), ints);
    EXPECT_EQ(Read(Path("i.txt")), "1 2 \n3 \n");

    // Streams print six significant digits by default, so a third becomes 0.333333 and 1e7 turns
    // to exponent form.
    std::vector<std::vector<float>> floats{{0.5f, 1.0f / 3, 1e7f}, {}, {-2}};
    SaveFloatMatrix(Path("f.txt"), floats);
    EXPECT_EQ(Read(Path("f.txt")), "0.5 0.333333 1e+07 \n\n-2 \n");

    // Empty rows do not survive a round trip; the rest does.
    std::vector<std::vector<float>> back;
    ReadFloatMatrix(Path("f.txt"), back);
    EXPECT_EQ(back, (std::vector<std::vector<float>>{{0.5f, 0.333333f, 1e7f}, {-2}}));

    // Longer than the matrix text, so saving over it shows that the old content is cut off.
    Write("i.txt", "much longer content that must go away\n");
    SaveIntMatrix(Path("i.txt"), ints);
    EXPECT_EQ(Read(Path("i.txt")), "1 2 \n3 \n");
}

TEST_F(Files, ColumnsAndNameLists)
{
    std::vector<float> column{1.5f, -2, 123456789.0f};
    SaveStdVectorAsColumn(Path("c.txt"), column);
    EXPECT_EQ(Read(Path("c.txt")), "1.5\n-2\n1.23457e+08\n");

    // Names are split at blanks, tabs and newlines alike, so one line may hold several and a blank
    // line adds none. They go behind the entry already present.
    const std::string list = Write("n.txt", "a b\n\n  c\t\n");
    std::vector<std::string> names{"first"};
    ReadNameList(list, names);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "a", "b", "c"}));
    SaveNameList(Path("out.txt"), names);
    EXPECT_EQ(Read(Path("out.txt")), "first\na\nb\nc\n");
}

TEST(Transpose, ReplacesTheOutput)
{
    std::vector<std::vector<int>> mat{{1, 2, 3}, {4, 5, 6}};
    // Starts with a wrong and ragged shape to show that neither old values nor old row lengths
    // survive.
    std::vector<std::vector<int>> matT{{9, 9}, {9}};
    TransposeMatrix(mat, matT);
    EXPECT_EQ(matT, (std::vector<std::vector<int>>{{1, 4}, {2, 5}, {3, 6}}));
}

TEST(Transpose, PaddingIsBoundedByTheValuesHeld)
{
    using Matrix = std::vector<std::vector<int>>;
    // The padding counted here is what rows shorter than the first one lack. In the next case two
    // rows lack 4 values each, 8 zeros in total.
    EXPECT_FALSE(PaddingOutgrowsMatrix(Matrix{}));
    EXPECT_FALSE(PaddingOutgrowsMatrix(Matrix{{1, 2, 3, 4, 5}, {1}, {1}})) << "ordinary ragged rows are padded";
    EXPECT_FALSE(PaddingOutgrowsMatrix(Matrix{{1}, {1, 2, 3}, {}})); // longer rows add no zeros
    // 4096 rows of one value under a row of 4097: exactly 2^24 zeros pass, one more does not.
    Matrix wide(4097, std::vector<int>(1, 1));
    // 4096 rows each lack 4096 values: 4096 * 4096 = 16777216, which is 2^24.
    wide[0].assign(4097, 1);
    EXPECT_FALSE(PaddingOutgrowsMatrix(wide));
    // With 4098 values in the first row each short row lacks 4097, which makes 16781312 zeros.
    wide[0].push_back(1);
    EXPECT_TRUE(PaddingOutgrowsMatrix(wide));
}

TEST(Transpose, RaggedAndEmptyMatricesStayInside)
{
    // The first row decides how many rows the result has, here 2. The row {3} has no second value
    // and gets a 0, and the 6 beyond the width is dropped.
    std::vector<std::vector<float>> ragged{{1, 2}, {3}, {4, 5, 6}};
    std::vector<std::vector<float>> t;
    TransposeMatrix(ragged, t);
    EXPECT_EQ(t, (std::vector<std::vector<float>>{{1, 3, 4}, {2, 0, 5}}));

    std::vector<std::vector<float>> empty;
    // t still holds the previous result, so this also checks that it is cleared.
    TransposeMatrix(empty, t);
    EXPECT_TRUE(t.empty());

    // An empty first row means a width of 0, so the result is empty although the second row has
    // values.
    std::vector<std::vector<int>> emptyFirstRow{{}, {1, 2}};
    std::vector<std::vector<int>> ti{{5}};
    TransposeMatrix(emptyFirstRow, ti);
    EXPECT_TRUE(ti.empty());

    std::vector<std::vector<int>> self{{1, 2}, {3, 4}};
    // Input and output are one object, so the result must be complete before the input is
    // overwritten.
    TransposeMatrix(self, self);
    EXPECT_EQ(self, (std::vector<std::vector<int>>{{1, 3}, {2, 4}}));
}

TEST_F(Files, TransposeFiles)
{
    const std::string in = Write("m.txt", "1 2 3\n4 5 6\n");
    TransposeIntMatrix(in, Path("t.txt"));
    EXPECT_EQ(Read(Path("t.txt")), "1 4 \n2 5 \n3 6 \n");
    const std::string fin = Write("f.txt", "0.5 1\n");
    TransposeFloatMatrix(fin, Path("ft.txt"));
    EXPECT_EQ(Read(Path("ft.txt")), "0.5 \n1 \n");
}

TEST(Strings, ConcatenateDecimalText)
{
    const std::string base = "roi.";
    // The standard library has no + for a string and an int, so this uses the operator from ZRN.
    // The left side has to be a std::string: a literal plus an int would be pointer arithmetic.
    EXPECT_EQ(base + 5, "roi.5");
    EXPECT_EQ(std::string("sub.") + 0, "sub.0");
    EXPECT_EQ(std::string("fiber.roi.") + -12, "fiber.roi.-12");
    EXPECT_EQ(std::string("x") + 2147483647, "x2147483647");
    // Written as a difference because 2147483648 does not fit an int; negating it would give a
    // value of a wider type.
    EXPECT_EQ(std::string("x") + (-2147483647 - 1), "x-2147483648");

    // As the programs build names: a string, then numbers and texts.
    int column = 3, vertex = 1207;
    // Evaluation runs from left to right, so the std::string at the front keeps a string on the
    // left of each following +.
    std::string name = std::string("./") + "fiber.roi." + 7 + "." + "sub." + column + "." + "sid." + vertex + ".vtk";
    EXPECT_EQ(name, "./fiber.roi.7.sub.3.sid.1207.vtk");
}

TEST(Strings, AppendIsDecimalTextNotACharacter)
{
    std::string s;
    // std::string has its own += for a char, to which an int converts. Without a better match from
    // ZRN this would append the character with code 5.
    s += 5;
    EXPECT_EQ(s, "5");
    std::string& same = (s += -40);
    EXPECT_EQ(&same, &s);
    EXPECT_EQ(s, "5-40");
    std::string roi = "roi.";
    roi += 0;
    EXPECT_EQ(roi, "roi.0");
}

TEST(Bytes, ByteOrderAndSwap)
{
    const unsigned int probe = 1;
    unsigned char first;
    // Copies the lowest-addressed byte of the value 1: it is 1 on a little-endian machine and 0 on
    // a big-endian one.
    std::memcpy(&first, &probe, 1);
    EXPECT_EQ(IsBigEndian(), first == 0);

    unsigned char four[4] = {1, 2, 3, 4};
    ByteSwap(four, 4);
    EXPECT_EQ(std::vector<unsigned char>(four, four + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    unsigned char three[3] = {1, 2, 3};
    ByteSwap(three, 3);
    EXPECT_EQ(std::vector<unsigned char>(three, three + 3), (std::vector<unsigned char>{3, 2, 1}));
    // Lengths 1 and 0 must change nothing. The second element stands guard and would show a swap
    // that ran past the given length.
    unsigned char one[2] = {7, 8};
    ByteSwap(one, 1);
    ByteSwap(one, 0);
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(one[1], 8);

    // A float swapped twice is itself; swapped once it reads as the big-endian bytes.
    float value = 1.0f;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
    // 1.0f has the bit pattern 0x3f800000. A little-endian machine stores its bytes in reverse, so
    // one swap brings 3f to the front.
    ByteSwap(bytes, 4);
    if (!IsBigEndian())
    {
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x3f, 0x80, 0, 0}));
    }
    ByteSwap(bytes, 4);
    EXPECT_EQ(value, 1.0f);
}
