/*
 * Tests the option parser on its own, without a program's table. The fixture registers five
 * options with a parser, feeds it argv arrays and turns a raised error into text, so that a test
 * can compare messages and then read the results from the option objects themselves. Separate
 * tests build small parsers to check the layout of the usage, flags that demand a value, and the
 * two helpers that end the process. Those helpers are run in a child process for the failing
 * command lines and directly for the good ones.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "optionsTestSupport.h"
#include "support/streams.h"
#include "utils/options.h"

using namespace Utilities;
using zrn_test::Exactly;
using zrn_test::Args;
using zrn_test::UsageOnErrorStream;

namespace
{

// A table like the programs' own: flags, a string with long form, an int.
class ParserTest : public ::testing::Test
{
  protected:
    // The option members are declared ahead of the parser, so they exist before the constructor's
    // body adds them and outlive the parser as well.
    ParserTest() : parser("title", "example")
    {
        parser.add(helpOpt);
        parser.add(verboseOpt);
        parser.add(typeOpt);
        parser.add(dimOpt);
        parser.add(quietOpt);
    }

    // The error the parser raises, or "none".
    std::string ErrorOf(Args args, int skip = 0)
    {
        try
        {
            parser.parse_command_line(args.argc(), args.argv(), skip);
        }
        catch (const X_OptionError& error)
        {
            return error.what();
        }
        return "none";
    }

    Option<bool> helpOpt{"-h,--help", false, "help", false, no_argument};
    Option<bool> verboseOpt{"-v", false, "verbose", false, no_argument};
    Option<std::string> typeOpt{"-t,--type", "short", "type", false, requires_argument};
    Option<int> dimOpt{"-d", 3, "dim", false, requires_argument};
    // A flag that starts as true shows that giving a flag inverts its default instead of storing
    // true.
    Option<bool> quietOpt{"-q", true, "quiet, on by default", false, no_argument};
    OptionParser parser;
};

TEST(OptionParserUsage, LayoutWithBothGroupsInOrderAdded)
{
    Option<bool> a("-a", false, "first optional", false, no_argument);
    // Added second, yet expected first in the text: compulsory options form their own group above
    // the optional ones, and the order of adding counts just inside a group.
    Option<int> b("-b,--bee", 1, "compulsory one", true, requires_argument);
    Option<std::string> c("-c", "x", "second optional", false, requires_argument);
    OptionParser parser("My title\n second line", "prog in out [options] ");
    parser.add(a);
    parser.add(b);
    parser.add(c);
    EXPECT_EQ(UsageOnErrorStream(parser), "\nMy title\n second line\n\nUsage: \nprog in out [options] \n"
                                          "\nCompulsory arguments (You MUST set one or more of):\n"
                                          "\t-b,--bee\tcompulsory one\n"
                                          "\nOptional arguments (You may optionally specify one or more of):\n"
                                          "\t-a\tfirst optional\n"
                                          "\t-c\tsecond optional\n"
                                          "\n\n");
}

TEST(OptionParserUsage, HeadingOnlyForGroupsWithOptions)
{
    Option<bool> a("-a", false, "help a", false, no_argument);
    OptionParser optionalOnly("t", "e");
    optionalOnly.add(a);
    EXPECT_EQ(optionalOnly.usage_text(),
              "\nt\n\nUsage: \ne\n\nOptional arguments (You may optionally specify one or more of):\n\t-a\thelp a\n\n\n");

    Option<bool> b("-b", false, "help b", true, no_argument);
    OptionParser compulsoryOnly("t", "e");
    compulsoryOnly.add(b);
    EXPECT_EQ(compulsoryOnly.usage_text(),
              "\nt\n\nUsage: \ne\n\nCompulsory arguments (You MUST set one or more of):\n\t-b\thelp b\n\n\n");

    OptionParser none("t", "e");
    EXPECT_EQ(none.usage_text(), "\nt\n\nUsage: \ne\n\n\n");
}

TEST_F(ParserTest, UnsetOptionsKeepTheirDefaults)
{
    // Skipping two words leaves nothing to read after "out", so no option is touched.
    EXPECT_EQ(ErrorOf({"prog", "in", "out"}, 2), "none");
    EXPECT_FALSE(helpOpt.set());
    EXPECT_FALSE(helpOpt.value());
    EXPECT_FALSE(typeOpt.set());
    EXPECT_EQ(typeOpt.value(), "short");
    EXPECT_EQ(dimOpt.value(), 3);
    EXPECT_TRUE(quietOpt.value());
}

TEST_F(ParserTest, ReadsAfterTheSkippedWordsAndStopsAtTheFirstNonOption)
{
    // Reading starts at index 2, takes "float" as the value of "-t" and meets "in" at index 4,
    // which is the number returned.
    Args args{"prog", "-v", "-t", "float", "in", "-d", "x", "-h"};
    // argv[1] is skipped although it looks like an option.
    EXPECT_EQ(parser.parse_command_line(args.argc(), args.argv(), 1), 4);
    EXPECT_FALSE(verboseOpt.set());
    EXPECT_EQ(typeOpt.value(), "float");
    // Everything from "in" on is ignored, invalid words included.
    EXPECT_FALSE(dimOpt.set());
    EXPECT_FALSE(helpOpt.set());
}

TEST_F(ParserTest, NeverReadsPastTheEndWhateverTheSkip)
{
    EXPECT_EQ(ErrorOf({"prog"}, 0), "none");
    // argc is 2, so a skip of 3 puts the starting index beyond the array, where an end test for
    // equality alone would miss it.
    EXPECT_EQ(ErrorOf({"prog", "-h"}, 3), "none");
    EXPECT_EQ(ErrorOf({"prog", "-h"}, 100), "none");
    EXPECT_FALSE(helpOpt.set());
}

TEST_F(ParserTest, LongOptions)
{
    EXPECT_EQ(ErrorOf({"prog", "--type=double", "--help"}), "none");
    EXPECT_EQ(typeOpt.value(), "double");
    EXPECT_TRUE(helpOpt.value());
    // The value is everything after the first "=", empty or holding "=".
    EXPECT_EQ(ErrorOf({"prog", "--type=a=b"}), "none");
    // Splitting at the last "=" would look for an option "--type=a" instead.
    EXPECT_EQ(typeOpt.value(), "a=b");
    EXPECT_EQ(ErrorOf({"prog", "--type="}), "none");
    EXPECT_EQ(typeOpt.value(), "");
}

TEST_F(ParserTest, ClustersOfShortOptionsTakeTheFollowingWordsInTurn)
{
    // "v" takes no word, "t" takes "float" and "d" takes "7"; reading goes on at "-q", after the
    // words used up by the group.
    EXPECT_EQ(ErrorOf({"prog", "-vtd", "float", "7", "-q"}), "none");
    EXPECT_TRUE(verboseOpt.value());
    EXPECT_EQ(typeOpt.value(), "float");
    EXPECT_EQ(dimOpt.value(), 7);
    EXPECT_TRUE(quietOpt.set());
    EXPECT_FALSE(quietOpt.value());
}

TEST_F(ParserTest, AValueIsTheNextWordWhateverItBeginsWith)
{
    EXPECT_EQ(ErrorOf({"prog", "-t", "-h", "-d", "-0x10"}), "none");
    EXPECT_EQ(typeOpt.value(), "-h");
    EXPECT_FALSE(helpOpt.set());
    // The sign and the hexadecimal prefix are both part of the literal: -0x10 is -16.
    EXPECT_EQ(dimOpt.value(), -16);
}

TEST_F(ParserTest, RepeatedOptionsAreReadAgainAndTheLastValueWins)
{
    EXPECT_EQ(ErrorOf({"prog", "-d", "5", "-t", "int", "-d", "6", "--type=char", "-h", "-h"}), "none");
    EXPECT_EQ(dimOpt.value(), 6);
    EXPECT_EQ(typeOpt.value(), "char");
    // A second "-h" doesn't flip the flag back: the value comes from the default, not from the
    // current value.
    EXPECT_TRUE(helpOpt.value());
}

TEST_F(ParserTest, UnsetAllGivesBackTheDefaults)
{
    EXPECT_EQ(ErrorOf({"prog", "-hvq", "-t", "int", "-d", "7"}), "none");
    parser.unset_all();
    // The casts give the list one element type; the options are of three different types, from
    // which none could be deduced.
    for (const BaseOption* option : {static_cast<BaseOption*>(&helpOpt), static_cast<BaseOption*>(&verboseOpt),
                                     static_cast<BaseOption*>(&typeOpt), static_cast<BaseOption*>(&dimOpt),
                                     static_cast<BaseOption*>(&quietOpt)})
        EXPECT_FALSE(option->set()) << option->key();
    EXPECT_FALSE(helpOpt.value());
    EXPECT_FALSE(verboseOpt.value());
    EXPECT_EQ(typeOpt.value(), "short");
    EXPECT_EQ(dimOpt.value(), 3);
    EXPECT_TRUE(quietOpt.value());
    // A flag given again flips its default, as on a first reading.
    EXPECT_EQ(ErrorOf({"prog", "-q"}), "none");
    EXPECT_FALSE(quietOpt.value());
}

TEST_F(ParserTest, InvalidOptionWordsAndMessages)
{
    // In "-type x" the letter "t" uses up "x" before "y" is found unknown, while "-type" alone
    // already fails at "t". A long option takes its value from behind "=" alone, so "--type float"
    // lacks one.
    const struct
    {
        Args args;
        const char* line;
    } cases[] = {
        {{"prog", "-x"}, "-x: Option doesn't exist!"},
        {{"prog", "-vxh"}, "-x: Option doesn't exist!"},
        {{"prog", "--nope"}, "--nope: Option doesn't exist!"},
        {{"prog", "--nope=3"}, "--nope: Option doesn't exist!"},
        {{"prog", "--t=3"}, "--t: Option doesn't exist!"},
        {{"prog", "-type", "x"}, "-y: Option doesn't exist!"},
        {{"prog", "-"}, "-: Option doesn't exist!"},
        {{"prog", "--"}, "--: Option doesn't exist!"},
        {{"prog", "-t"}, "-t: Missing non-optional argument!"},
        {{"prog", "-vt"}, "-t: Missing non-optional argument!"},
        {{"prog", "-type"}, "-t: Missing non-optional argument!"},
        {{"prog", "-td", "float"}, "-d: Missing non-optional argument!"},
        {{"prog", "--type"}, "--type: Missing non-optional argument!"},
        {{"prog", "--type", "float"}, "--type: Missing non-optional argument!"},
        {{"prog", "-d", "abc"}, "-d: Couldn't set_value! valstr=\"abc\"!"},
        {{"prog", "--help=yes"}, "--help: Couldn't set_value! valstr=\"yes\"!"},
    };
    for (auto c : cases)
        EXPECT_EQ(ErrorOf(c.args), c.line);
}

TEST_F(ParserTest, ErrorCarriesTheOptionWordAndTheMessage)
{
    Args args{"prog", "-d", "4.5"};
    try
    {
        parser.parse_command_line(args.argc(), args.argv(), 0);
        FAIL() << "no error raised";
    }
    catch (const X_OptionError& error)
    {
        // what() joins these two parts with ": " and closes them with "!", as the other tests see
        // it; here they are checked apart.
        EXPECT_EQ(error.option(), "-d");
        EXPECT_EQ(error.message(), "Couldn't set_value! valstr=\"4.5\"");
    }
}

TEST_F(ParserTest, IntValuesAreWholeLiteralsWithinRange)
{
    const struct
    {
        const char* word;
        int value;
    } good[] = {{"0", 0},       {"42", 42},  {"-5", -5},       {"+7", 7},
                {"0x1F", 31},   {"0X10", 16}, {"010", 8},      {"2147483647", INT_MAX},
                {"-2147483648", INT_MIN}};
    // The prefix picks the base, so 010 is 8 and 0x1F is 31; the last two are the ends of the int
    // range, which must still be accepted.
    for (auto g : good)
    {
        EXPECT_EQ(ErrorOf({"prog", "-d", g.word}), "none") << g.word;
        EXPECT_EQ(dimOpt.value(), g.value) << g.word;
    }
    const char* bad[] = {"08", "4.5", "", "2147483648", "-2147483649", "99999999999999999999",
                         " 5", "5 ", "abc", "0x", "1e3", "--1"};
    // Each word must be used up completely: "08" fails because 8 is no octal digit, "5 " because
    // of what is left over, and 2147483648 because it is one above INT_MAX.
    for (const char* word : bad)
        EXPECT_EQ(ErrorOf({"prog", "-d", word}), std::string("-d: Couldn't set_value! valstr=\"") + word + "\"!")
            << word;
    EXPECT_EQ(ErrorOf({"prog", "--type=x", "-d", "08"}), "-d: Couldn't set_value! valstr=\"08\"!");
}

TEST(OptionParserBool, AValueRequiredByABoolIsAnyWordAndFlipsTheDefault)
{
    Option<bool> offByDefault("-h,--help", false, "help", false, requires_argument);
    Option<bool> onByDefault("-o", true, "on", false, requires_argument);
    OptionParser parser("t", "e");
    parser.add(offByDefault);
    parser.add(onByDefault);
    // The words are consumed but their meaning isn't looked at: "false" turns the first flag on
    // and "yes" turns the second one off.
    Args args{"prog", "-h", "false", "-o", "yes"};
    parser.parse_command_line(args.argc(), args.argv(), 0);
    EXPECT_TRUE(offByDefault.value());
    EXPECT_FALSE(onByDefault.value());

    Args longForm{"prog", "--help=0"};
    Option<bool> other("-h,--help", false, "help", false, requires_argument);
    OptionParser second("t", "e");
    second.add(other);
    second.parse_command_line(longForm.argc(), longForm.argv(), 0);
    EXPECT_TRUE(other.value());

    Args missing{"prog", "-h"};
    // The required word is missing, so this is an error although a flag needs no value to be
    // flipped.
    EXPECT_THROW(second.parse_command_line(missing.argc(), missing.argv(), 0), X_OptionError);
}

TEST(OptionParserExit, InvalidOptionEndsWithItsLineAndStatusOne)
{
    Option<int> dimOpt("-d", 3, "dim", false, requires_argument);
    OptionParser parser("t", "e");
    parser.add(dimOpt);
    Args args{"prog", "in", "-d", "0x"};
    // The statement runs in a child process, because the helper ends the process it is called in;
    // the parent's option keeps its default of 3.
    EXPECT_EXIT(
        {
            zrn_test::OnlyErrorStream();
            ParseOptionsOrExit(parser, args.argc(), args.argv(), 1);
        },
        ::testing::ExitedWithCode(1), Exactly("-d: Couldn't set_value! valstr=\"0x\"!\n"));

    Args fine{"prog", "in", "-d", "9"};
    // A good line makes the helper return, so it can be called in the test process itself.
    ParseOptionsOrExit(parser, fine.argc(), fine.argv(), 1);
    EXPECT_EQ(dimOpt.value(), 9);
}

TEST(OptionParserExit, TooFewPositionalWordsEndWithTheUsageAndStatusOne)
{
    Option<int> dimOpt("-d", 3, "dim", false, requires_argument);
    OptionParser parser("t", "e");
    parser.add(dimOpt);
    const std::string usage = UsageOnErrorStream(parser);
    for (Args words : {Args{"prog"}, Args{"prog", "in"}})
        EXPECT_EXIT(
            {
                zrn_test::OnlyErrorStream();
                ParseAfterWordsOrExit(parser, words.argc(), words.argv(), 2);
            },
            ::testing::ExitedWithCode(1), Exactly(usage));

    Args bad{"prog", "in", "out", "-d"};
    // Both words are present, so the option error is reported; the pattern checks just the
    // beginning of the line.
    EXPECT_EXIT(
        {
            zrn_test::OnlyErrorStream();
            ParseAfterWordsOrExit(parser, bad.argc(), bad.argv(), 2);
        },
        ::testing::ExitedWithCode(1), "^-d: ");

    Args fine{"prog", "in", "out", "-d", "9"};
    ParseAfterWordsOrExit(parser, fine.argc(), fine.argv(), 2);
    EXPECT_EQ(dimOpt.value(), 9);
}

} // namespace
