#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/streams.h"
#include "support/tempDir.h"
#include "velmorCommon.h"

using zrn_test::Exactly;
using zrn_test::OnlyErrorStream;

// Called as the programs call them: from outside the namespace.
using namespace ZRN;

class Files : public zrn_test::TempDirTest
{
};
using FilesDeathTest = Files;

TEST_F(Files, OpenersReadAndTruncate)
{
    const std::string name = Write("a.txt", "old content that is long\n");
    std::fstream out;
    OpenWriteStrmAscii(out, name);
    out << "new\n";
    out.close();
    EXPECT_EQ(Read(name), "new\n");

    std::fstream in;
    OpenReadStrmAscii(in, name.c_str());
    std::string word;
    in >> word;
    EXPECT_EQ(word, "new");

    std::fstream bout;
    OpenWriteStrmBinary(bout, name.c_str());
    const char bytes[3] = {'\0', '\n', '\xff'};
    bout.write(bytes, 3);
    bout.close();
    std::fstream bin;
    OpenReadStrmBinary(bin, name);
    char back[4] = {};
    bin.read(back, 4);
    EXPECT_EQ(bin.gcount(), 3);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
}

TEST_F(FilesDeathTest, OpenFailureNamesTheFile)
{
    const std::string missing = Path("a.txt");
    const std::string message = Exactly("Error while opening file :" + missing + "\n");
    std::fstream strm;
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmAscii(strm, missing); }, ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT({ OnlyErrorStream(); OpenReadStrmBinary(strm, missing.c_str()); }, ::testing::ExitedWithCode(1),
                message);
    const std::string noDir = Path("no/such/dir.txt");
    EXPECT_EXIT({ OnlyErrorStream(); OpenWriteStrmAscii(strm, noDir.c_str()); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + noDir + "\n"));
    EXPECT_EXIT({ OnlyErrorStream(); OpenWriteStrmBinary(strm, noDir); }, ::testing::ExitedWithCode(1),
                Exactly("Error while opening file :" + noDir + "\n"));
}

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
    EXPECT_EXIT({ OnlyErrorStream(); SaveNameList(dir, names); }, ::testing::ExitedWithCode(1), message);
}

TEST_F(Files, AnOutputOverAnInputIsNamedWithTheFirstNameOfThatInput)
{
    const std::string matrix = Write("m.txt", "1 2\n");
    const std::string list = Write("list.txt", "a b\n");
    ASSERT_EQ(symlink("m.txt", Path("link.txt").c_str()), 0);
    const std::string dotted = Path("./m.txt");
    // Outputs that do not exist, or are other files, are no inputs.
    EXPECT_EQ(FindOutputOverInput({Path("new.txt"), list}, {matrix, dotted}), "");
    EXPECT_EQ(FindOutputOverInput({matrix}, {}), "");
    EXPECT_EQ(FindOutputOverInput({Path("new.txt"), Path("link.txt")}, {list, dotted, matrix}),
              "the output " + Path("link.txt") + " is the same file as the input " + dotted +
                  ", which it would overwrite");
}

TEST_F(Files, ReadIntMatrixAppendsOneRowPerNonEmptyLine)
{
    const std::string name = Write("m.txt", "1 2 3 \n\n4\t5");
    std::vector<std::vector<int>> mat{{9}};
    ReadIntMatrix(name, mat);
    EXPECT_EQ(mat, (std::vector<std::vector<int>>{{9}, {1, 2, 3}, {4, 5}}));
}

TEST_F(Files, MatrixRowsStopAtTheFirstWordThatIsNotANumber)
{
    // A blank-only line is an empty row; "010" is decimal 10; an int row ends at 2.5.
    const std::string name = Write("m.txt", "1 2.5 3\n   \n010 -7 x 8\n");
    std::vector<std::vector<int>> ints;
    ReadIntMatrix(name, ints);
    EXPECT_EQ(ints, (std::vector<std::vector<int>>{{1, 2}, {}, {10, -7}}));
    std::vector<std::vector<float>> floats;
    ReadFloatMatrix(name, floats);
    EXPECT_EQ(floats, (std::vector<std::vector<float>>{{1, 2.5f, 3}, {}, {10, -7}}));
}

TEST_F(Files, ReadVectorFromStringReplaces)
{
    std::vector<int> dst{7, 7, 7};
    std::string values = " 4 -5  6 ";
    ReadVectorFromString(dst, values);
    EXPECT_EQ(dst, (std::vector<int>{4, -5, 6}));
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

    std::vector<std::vector<float>> floats{{0.5f, 1.0f / 3, 1e7f}, {}, {-2}};
    SaveFloatMatrix(Path("f.txt"), floats);
    EXPECT_EQ(Read(Path("f.txt")), "0.5 0.333333 1e+07 \n\n-2 \n");

    // Empty rows do not survive a round trip; the rest does.
    std::vector<std::vector<float>> back;
    ReadFloatMatrix(Path("f.txt"), back);
    EXPECT_EQ(back, (std::vector<std::vector<float>>{{0.5f, 0.333333f, 1e7f}, {-2}}));

    Write("i.txt", "much longer content that must go away\n");
    SaveIntMatrix(Path("i.txt"), ints);
    EXPECT_EQ(Read(Path("i.txt")), "1 2 \n3 \n");
}

TEST_F(Files, ColumnsAndNameLists)
{
    std::vector<float> column{1.5f, -2, 123456789.0f};
    SaveStdVectorAsColumn(Path("c.txt"), column);
    EXPECT_EQ(Read(Path("c.txt")), "1.5\n-2\n1.23457e+08\n");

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
    std::vector<std::vector<int>> matT{{9, 9}, {9}};
    TransposeMatrix(mat, matT);
    EXPECT_EQ(matT, (std::vector<std::vector<int>>{{1, 4}, {2, 5}, {3, 6}}));
}

TEST(Transpose, RaggedAndEmptyMatricesStayInside)
{
    std::vector<std::vector<float>> ragged{{1, 2}, {3}, {4, 5, 6}};
    std::vector<std::vector<float>> t;
    TransposeMatrix(ragged, t);
    EXPECT_EQ(t, (std::vector<std::vector<float>>{{1, 3, 4}, {2, 0, 5}}));

    std::vector<std::vector<float>> empty;
    TransposeMatrix(empty, t);
    EXPECT_TRUE(t.empty());

    std::vector<std::vector<int>> emptyFirstRow{{}, {1, 2}};
    std::vector<std::vector<int>> ti{{5}};
    TransposeMatrix(emptyFirstRow, ti);
    EXPECT_TRUE(ti.empty());

    std::vector<std::vector<int>> self{{1, 2}, {3, 4}};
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
    EXPECT_EQ(base + 5, "roi.5");
    EXPECT_EQ(std::string("sub.") + 0, "sub.0");
    EXPECT_EQ(std::string("fiber.roi.") + -12, "fiber.roi.-12");
    EXPECT_EQ(std::string("x") + 2147483647, "x2147483647");
    EXPECT_EQ(std::string("x") + (-2147483647 - 1), "x-2147483648");

    // As the programs build names: a string, then numbers and texts.
    int column = 3, vertex = 1207;
    std::string name = std::string("./") + "fiber.roi." + 7 + "." + "sub." + column + "." + "sid." + vertex + ".vtk";
    EXPECT_EQ(name, "./fiber.roi.7.sub.3.sid.1207.vtk");
}

TEST(Strings, AppendIsDecimalTextNotACharacter)
{
    std::string s;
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
    std::memcpy(&first, &probe, 1);
    EXPECT_EQ(IsBigEndian(), first == 0);

    unsigned char four[4] = {1, 2, 3, 4};
    ByteSwap(four, 4);
    EXPECT_EQ(std::vector<unsigned char>(four, four + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
    unsigned char three[3] = {1, 2, 3};
    ByteSwap(three, 3);
    EXPECT_EQ(std::vector<unsigned char>(three, three + 3), (std::vector<unsigned char>{3, 2, 1}));
    unsigned char one[2] = {7, 8};
    ByteSwap(one, 1);
    ByteSwap(one, 0);
    EXPECT_EQ(one[0], 7);
    EXPECT_EQ(one[1], 8);

    // A float swapped twice is itself; swapped once it reads as the big-endian bytes.
    float value = 1.0f;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
    ByteSwap(bytes, 4);
    if (!IsBigEndian())
    {
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x3f, 0x80, 0, 0}));
    }
    ByteSwap(bytes, 4);
    EXPECT_EQ(value, 1.0f);
}
