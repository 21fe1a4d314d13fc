#ifndef UTILS_OPTIONS_H
#define UTILS_OPTIONS_H

// Command-line options of the batch programs: option objects with a key, a
// default, a help text, a compulsory flag and whether a value must follow,
// and the parser that reads them after the positional arguments and prints
// the usage text.

#include <exception>
#include <string>
#include <vector>

namespace Utilities
{

// Whether a value must follow the option's key.
enum ArgFlag
{
    no_argument,
    requires_argument
};

// An invalid option on the command line: the option word and the message.
class X_OptionError : public std::exception
{
  public:
    X_OptionError(const std::string& optionWord, const std::string& message);

    const std::string& option() const { return optionWord_; }
    const std::string& message() const { return message_; }
    // The line the programs print: the option word, ": ", the message and "!".
    const char* what() const noexcept override { return line_.c_str(); }

  private:
    std::string optionWord_;
    std::string message_;
    std::string line_;
};

class BaseOption
{
  public:
    BaseOption(const std::string& key, const std::string& helpText, bool compulsory, ArgFlag argFlag);
    virtual ~BaseOption() = default;

    const std::string& key() const { return key_; }
    const std::string& help_text() const { return helpText_; }
    bool compulsory() const { return compulsory_; }
    bool requires_value() const { return argFlag_ == requires_argument; }
    // Whether the option was given on the command line.
    bool set() const { return set_; }

    // Whether `word` equals one of the key's forms ("-h" or "--help" of "-h,--help").
    bool matches(const std::string& word) const;

    // Takes the option as given with `valueWord` (ignored when no value
    // follows the key); false when the value does not convert.
    bool take(const std::string& valueWord);
    // Back to the default, as not given.
    void unset();

  protected:
    virtual bool set_value(const std::string& valueWord) = 0;
    virtual void reset_value() = 0;

  private:
    std::string key_;
    std::string helpText_;
    bool compulsory_;
    ArgFlag argFlag_;
    bool set_ = false;
    std::vector<std::string> forms_;
};

// T is bool, int or std::string. A bool given takes the opposite of its
// default (whatever value follows when it requires one); an int value must be
// a whole integer literal within range (decimal, 0x hexadecimal, 0 octal).
template <class T> class Option : public BaseOption
{
  public:
    Option(const std::string& key, const T& defaultValue, const std::string& helpText, bool compulsory,
           ArgFlag argFlag)
        : BaseOption(key, helpText, compulsory, argFlag), default_(defaultValue), value_(defaultValue)
    {
    }

    // The value read, or else the default.
    const T& value() const { return value_; }
    const T& default_value() const { return default_; }

  protected:
    bool set_value(const std::string& valueWord) override;
    void reset_value() override { value_ = default_; }

  private:
    T default_;
    T value_;
};

template <> bool Option<bool>::set_value(const std::string& valueWord);
template <> bool Option<int>::set_value(const std::string& valueWord);
template <> bool Option<std::string>::set_value(const std::string& valueWord);

class OptionParser
{
  public:
    OptionParser(const std::string& title, const std::string& example);

    // Registers an option; the usage text lists options in this order. The
    // parser only refers to the option, which must outlive it.
    void add(BaseOption& option);

    // Reads options from argv[skip + 1] on and stops at the first word that
    // does not begin with "-". Throws X_OptionError on an unknown option, a
    // missing value or a value that does not convert. Returns the index of
    // the first word not read.
    int parse_command_line(int argc, char** argv, int skip = 0);

    // Every registered option back to its default, as not given.
    void unset_all() const;

    // The usage text on the error stream.
    void usage() const;
    std::string usage_text() const;

  private:
    BaseOption* find(const std::string& word) const;

    std::string title_;
    std::string example_;
    std::vector<BaseOption*> options_;
};

// Parses the options; an invalid one ends the process with its line
// (X_OptionError::what) on the error stream and status 1.
void ParseOptionsOrExit(OptionParser& parser, int argc, char** argv, int skip);

// Fewer than `words` positional words: the usage text and status 1. Otherwise
// the options after them, as ParseOptionsOrExit reads them.
void ParseAfterWordsOrExit(OptionParser& parser, int argc, char** argv, int words);

} // namespace Utilities

#endif
