/*
 * Turns command-line words into option values and builds the usage text. The parser keeps pointers
 * to registered options, finds the one whose key matches a word and hands it the value through
 * take, which calls the set_value of its type. Errors travel as X_OptionError, which
 * ParseOptionsOrExit turns into a message and the end of the process. Options must be registered
 * before parsing, and positional words are expected ahead of them.
 */
#include "utils/options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "fatalExit.h"

namespace Utilities
{

namespace
{

// These texts have no closing mark because X_OptionError appends "!".
const char* const kUnknownOption = "Option doesn't exist";
const char* const kMissingValue = "Missing non-optional argument";

std::string CannotSetValue(const std::string& valueWord)
{
    return "Couldn't set_value! valstr=\"" + valueWord + "\"";
}

// compare stops at the end of a shorter word, so "-" and an empty word are simply not long.
bool IsLongWord(const std::string& word) { return word.compare(0, 2, "--") == 0; }

} // namespace

// The full line is built here so that what(), which is noexcept, can return a pointer without
// allocating.
X_OptionError::X_OptionError(const std::string& optionWord, const std::string& message)
    : optionWord_(optionWord), message_(message), line_(optionWord + ": " + message + "!")
{
}

// Splits the key at its commas: for "-h,--help" the comma at 2 gives "-h", and the search from 3
// finds no more and gives "--help". Blanks are not trimmed, so one after a comma would become part
// of the form.
BaseOption::BaseOption(const std::string& key, const std::string& helpText, bool compulsory, ArgFlag argFlag)
    : key_(key), helpText_(helpText), compulsory_(compulsory), argFlag_(argFlag)
{
    std::string::size_type start = 0;
    while (true)
    {
        const std::string::size_type comma = key.find(',', start);
        forms_.push_back(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

bool BaseOption::matches(const std::string& word) const
{
    for (const std::string& form : forms_)
        if (form == word)
            return true;
    return false;
}

// The option counts as given only after its value converts. When an option is repeated, the last
// value wins.
bool BaseOption::take(const std::string& valueWord)
{
    if (!set_value(valueWord))
        return false;
    set_ = true;
    return true;
}

void BaseOption::unset()
{
    reset_value();
    set_ = false;
}

template <> bool Option<bool>::set_value(const std::string&)
{
    // Derived from the default and not from the current value, so giving a flag twice does not
    // switch it back.
    value_ = !default_;
    return true;
}

template <> bool Option<int>::set_value(const std::string& valueWord)
{
    // strtol would skip leading blanks and accept a partial word.
    if (valueWord.empty() || std::isspace(static_cast<unsigned char>(valueWord[0])))
        return false;
    // strtol sets errno on failure but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this word's.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(valueWord.c_str(), &end, 0);
    // end must reach the end of the word: "12abc" stops at "a", and "-" stops where it began. The
    // int limits matter where long is wider: 3000000000 fits a 64-bit long but is refused. With
    // base 0, "0x1F" gives 31 and "010" gives 8.
    if (errno == ERANGE || *end != '\0' || number < INT_MIN || number > INT_MAX)
        return false;
    value_ = static_cast<int>(number);
    return true;
}

template <> bool Option<std::string>::set_value(const std::string& valueWord)
{
    value_ = valueWord;
    return true;
}

OptionParser::OptionParser(const std::string& title, const std::string& example) : title_(title), example_(example)
{
}

void OptionParser::add(BaseOption& option) { options_.push_back(&option); }

// const because it changes the options referred to, not the parser's own list.
void OptionParser::unset_all() const
{
    for (BaseOption* option : options_)
        option->unset();
}

// When two options share a form, the one registered first is found.
BaseOption* OptionParser::find(const std::string& word) const
{
    for (BaseOption* option : options_)
        if (option->matches(word))
            return option;
    return nullptr;
}

int OptionParser::parse_command_line(int argc, char** argv, int skip)
{
    // argv[0] is the program's name, so skip counts the positional words after it. A negative skip
    // is raised to start at argv[1].
    int next = skip + 1;
    if (next < 1)
        next = 1;
    while (next < argc)
    {
        const std::string word = argv[next];
        if (word.empty() || word[0] != '-')
            break;
        // Moving on now leaves next at the first word that a short option may take as its value.
        ++next;

        if (IsLongWord(word))
        {
            const std::string::size_type equals = word.find('=');
            // Without "=", equals is npos and substr gives the whole word. The split is at the
            // first "=", so "--set=a=b" has the value "a=b".
            const std::string name = word.substr(0, equals);
            BaseOption* option = find(name);
            if (option == nullptr)
                throw X_OptionError(name, kUnknownOption);
            if (equals == std::string::npos)
            {
                // A long option takes its value only after "=": "--out file" is an error, not a
                // value in the next word.
                if (option->requires_value())
                    throw X_OptionError(name, kMissingValue);
                option->take("");
                continue;
            }
            const std::string valueWord = word.substr(equals + 1);
            // A value given to an option that takes none is refused as well, as in "--verbose=1"
            // for a plain flag.
            if (!option->requires_value() || !option->take(valueWord))
                throw X_OptionError(name, CannotSetValue(valueWord));
            continue;
        }

        // A word that is a form of an option as it stands, else a cluster of
        // one-letter options, each taking the next unread word as its value.
        std::vector<std::string> shortWords;
        // The whole word is tried first, so a key such as "-in" wins over the cluster "-i" "-n". A
        // lone "-" is kept as a word to look up; the cluster loop would run zero times and accept
        // it silently.
        if (find(word) != nullptr)
            shortWords.push_back(word);
        else if (word.size() == 1)
            shortWords.push_back(word);
        else
            for (std::string::size_type i = 1; i < word.size(); ++i)
                shortWords.push_back(std::string("-") + word[i]);

        for (const std::string& shortWord : shortWords)
        {
            BaseOption* option = find(shortWord);
            if (option == nullptr)
                throw X_OptionError(shortWord, kUnknownOption);
            if (!option->requires_value())
            {
                option->take("");
                continue;
            }
            if (next >= argc)
                throw X_OptionError(shortWord, kMissingValue);
            // The word is taken whatever it begins with, so "-n -3" gives -3. In a cluster "-ab 1
            // 2" where both need values, a gets 1 and b gets 2.
            const std::string valueWord = argv[next++];
            if (!option->take(valueWord))
                throw X_OptionError(shortWord, CannotSetValue(valueWord));
        }
    }
    return next;
}

// Goes through the options twice, compulsory ones first, in the order of registration. A heading
// is printed with its group's first option, so an empty group has none.
std::string OptionParser::usage_text() const
{
    std::ostringstream text;
    text << "\n" << title_ << "\n\nUsage: \n" << example_ << "\n";
    const char* const headings[2] = {"Compulsory arguments (You MUST set one or more of):",
                                     "Optional arguments (You may optionally specify one or more of):"};
    for (int group = 0; group < 2; ++group)
    {
        const bool compulsory = group == 0;
        bool headed = false;
        for (const BaseOption* option : options_)
        {
            if (option->compulsory() != compulsory)
                continue;
            if (!headed)
                text << "\n" << headings[group] << "\n";
            headed = true;
            text << "\t" << option->key() << "\t" << option->help_text() << "\n";
        }
    }
    text << "\n\n";
    return text.str();
}

void OptionParser::usage() const { std::cerr << usage_text() << std::flush; }

void ParseOptionsOrExit(OptionParser& parser, int argc, char** argv, int skip)
{
    try
    {
        // The returned index is dropped, so words left after the options are not reported here.
        parser.parse_command_line(argc, argv, skip);
    }
    catch (const X_OptionError& error)
    {
        Platform::ExitWithMessage(std::cerr, error.what());
    }
}

void ParseAfterWordsOrExit(OptionParser& parser, int argc, char** argv, int words)
{
    // argc includes the program's name: with words = 2, an argc of 3 is enough and the options
    // start at argv[3].
    if (argc <= words)
    {
        parser.usage();
        std::exit(1);
    }
    ParseOptionsOrExit(parser, argc, argv, words);
}

} // namespace Utilities
