// The text side of DateTime: English number words, the format language and
// the date parser.
#include <cstring>

#include "core/DateTime.h"

namespace lk {
namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because weekday numbers run from 1 for Sunday to 7 for Saturday and index
// this list after subtracting 1.
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kSmallWords[20] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                     "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                     "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                     "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// The first two entries stay empty because AppendCardinal takes values below 20 from kSmallWords.
const char* const kTensWords[10] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kUnitOrdinals[10] = {"",      "First", "Second",  "Third",  "Fourth",
                                       "Fifth", "Sixth", "Seventh", "Eighth", "Ninth"};
const char* const kTensOrdinals[10] = {"",          "",          "Twentieth", "Thirtieth", "Fortieth",
                                       "Fiftieth",  "Sixtieth",  "Seventieth", "Eightieth", "Ninetieth"};

// Splits off the largest scale that fits, speaks its count by recursion and goes on with the
// remainder: 1234 gives "One Thousand", then "Two Hundred", then "Thirty Four". The count may
// itself exceed a thousand, so 2000000000 becomes "Two Thousand Million".
void AppendCardinal(String& out, uint64_t n) {
  struct Scale {
    uint64_t unit;
    const char* word;
  };
  static const Scale kScales[3] = {{1000000, " Million"}, {1000, " Thousand"}, {100, " Hundred"}};
  for (const Scale& scale : kScales) {
    if (n < scale.unit) continue;
    AppendCardinal(out, n / scale.unit);
    out.Append(scale.word);
    n %= scale.unit;
    // A zero remainder ends here; otherwise 1000 would come out as "One Thousand Zero".
    if (n == 0) return;
    out.AppendChar(' ');
  }
  if (n >= 20) {
    out.Append(kTensWords[n / 10]);
    if (n % 10 != 0) {
      out.AppendChar(' ');
      out.Append(kSmallWords[n % 10]);
    }
    return;
  }
  out.Append(kSmallWords[n]);
}

// Magnitude of n, written with "Negative " first when n is negative.
uint64_t Magnitude(String& out, int64_t n) {
  if (n >= 0) return static_cast<uint64_t>(n);
  out.Append("Negative ");
  // Negating in unsigned arithmetic keeps INT64_MIN defined: it gives 2^63, where a signed
  // negation would overflow.
  return 0 - static_cast<uint64_t>(n);
}

String CardinalOf(uint64_t n) {
  String out;
  AppendCardinal(out, n);
  return out;
}

// An out-of-range month gives an empty name, which AppendName turns into no output.
const char* MonthName(int32_t month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }
const char* WeekdayName(int32_t weekday) { return weekday >= 1 && weekday <= 7 ? kWeekdayNames[weekday - 1] : ""; }

// The whole name, or its first three letters.
void AppendName(String& out, const char* name, bool whole) {
  const int32_t length = static_cast<int32_t>(std::strlen(name));
  out.Append(name, whole || length < 3 ? length : 3);
}

// 11, 12 and 13 take "th" although their last digit suggests otherwise, so they are tested before
// the last digit: 12 gives "th", 22 gives "nd".
const char* OrdinalSuffix(int32_t day) {
  const int32_t tens = day % 100;
  if (tens >= 11 && tens <= 13) return "th";
  switch (day % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// A cursor over the text being parsed; reads past the end give 0.
class Reader {
 public:
  // A null text reads as an empty one. The reader keeps the pointer without copying, so the text
  // must outlive it.
  explicit Reader(const char* text) : p_(reinterpret_cast<const uint8_t*>(text ? text : "")) {
    n_ = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(p_)));
  }
  unsigned Peek(int32_t ahead = 0) const { return pos_ + ahead < n_ ? p_[pos_ + ahead] : 0; }
  // Stops at the end of the text, so the position never passes n_ by skipping.
  void Skip(int32_t count = 1) { pos_ = pos_ + count < n_ ? pos_ + count : n_; }
  int32_t Position() const { return pos_; }
  // Sets the position unchecked; callers pass 0 or a value obtained from Position().
  void Seek(int32_t pos) { pos_ = pos; }
  void SkipSpace() {
    while (pos_ < n_ && IsWhiteSpace(p_[pos_])) ++pos_;
  }
  bool SkipIf(const char* set) {
    // The test for 0 is needed because strchr also finds the terminating zero of the set, so the
    // end of the text would count as a match.
    if (Peek() != 0 && std::strchr(set, static_cast<int>(Peek())) != nullptr) {
      Skip();
      return true;
    }
    return false;
  }
  // Decimal digits; a value beyond 32 bits saturates, so that a long digit
  // run stays out of every field's range instead of wrapping into it.
  bool ReadNumber(int32_t& value) {
    if (!IsDigit(Peek())) return false;
    int64_t v = 0;
    while (IsDigit(Peek())) {
      // Once v is above INT32_MAX it stops growing while the remaining digits are still consumed.
      // It therefore peaks at 21474836479, far from overflowing 64 bits.
      if (v <= INT32_MAX) v = v * 10 + (Peek() - '0');
      Skip();
    }
    value = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
    return true;
  }
  // An ordinal suffix "th", "st", "nd" or "rd" (case ignored), if present.
  void SkipSuffix() {
    static const char* const kSuffixes[4] = {"th", "st", "nd", "rd"};
    for (const char* suffix : kSuffixes) {
      if (MatchesIgnoreCase(suffix, 2)) {
        Skip(2);
        return;
      }
    }
  }
  // A name of the list, whole or by its first three letters, case ignored;
  // the index of the name or -1.
  int32_t ReadName(const char* const* names, int32_t count) {
    // Whole names are tried before abbreviations; the other way round "March" would match as "Mar"
    // and leave "ch" in the text.
    for (int32_t whole = 1; whole >= 0; --whole) {
      for (int32_t i = 0; i < count; ++i) {
        const int32_t length = whole ? static_cast<int32_t>(std::strlen(names[i])) : 3;
        if (MatchesIgnoreCase(names[i], length)) {
          Skip(length);
          return i;
        }
      }
    }
    return -1;
  }

 private:
  bool MatchesIgnoreCase(const char* word, int32_t length) const {
    // Past the end Peek gives 0, which differs from every letter of a name, so a text that is too
    // short fails without a separate length check.
    for (int32_t i = 0; i < length; ++i)
      if (ToUpperAscii(Peek(i)) != ToUpperAscii(static_cast<uint8_t>(word[i]))) return false;
    return true;
  }

  const uint8_t* p_;
  int32_t n_ = 0;
  int32_t pos_ = 0;
};

constexpr char kDateSeparators[] = "/.-";

// The date at the reader. On success fills month, day and year (before the
// two-digit window) and leaves the reader after the date.
bool ReadDate(Reader& r, bool dayFirst, int32_t& month, int32_t& day, int32_t& year) {
  r.SkipSpace();
  if (IsLetter(r.Peek())) {
    // A leading weekday is read over and not compared with the date. When the word is no weekday
    // the reader has not moved, and the same word is tried as a month next.
    if (r.ReadName(kWeekdayNames, 7) >= 0) {
      r.SkipIf(",");
      r.SkipSpace();
    }
  }
  if (IsLetter(r.Peek())) {
    const int32_t m = r.ReadName(kMonthNames, 12);
    if (m < 0) return false;
    month = m + 1;
    r.SkipSpace();
    if (!r.ReadNumber(day)) return false;
    r.SkipSuffix();
    r.SkipSpace();
    r.SkipIf(",");
    r.SkipSpace();
    // The number after the day may be the hour of a following time, so its position is kept for
    // going back.
    const int32_t beforeYear = r.Position();
    int32_t second = 0;
    // In "March 13, 2016" the second number is the year. In "March 2016 10:30" it is 10 followed
    // by a colon, so it belongs to the time and the first number becomes the year.
    if (r.ReadNumber(second) && second > 0 && r.Peek() != ':') {
      year = second;
      return true;
    }
    // "March 2016 10:30": the first number was the year.
    year = day;
    day = 1;
    r.Seek(beforeYear);
    return true;
  }
  int32_t first = 0;
  if (!r.ReadNumber(first)) return false;
  r.SkipSpace();
  // Remembered because a separator is optional before a month name ("13 March 2016") but required
  // between two numbers.
  const bool separated = r.SkipIf(kDateSeparators);
  if (IsLetter(r.Peek())) {
    day = first;
    const int32_t m = r.ReadName(kMonthNames, 12);
    if (m < 0) return false;
    month = m + 1;
    if (!r.SkipIf(kDateSeparators)) r.SkipIf(" \t\r\n");
    return r.ReadNumber(year);
  }
  // Makes a bare time such as "10:30" fail as a date, since the colon is no date separator; Parse
  // then starts over and reads it as a time.
  if (!separated) return false;
  int32_t second = 0;
  if (!r.ReadNumber(second)) return false;
  // Two numbers alone are month and year whatever dayFirst says: "3/2016" is 1 March 2016.
  if (!r.SkipIf(kDateSeparators)) {
    month = first;
    year = second;
    day = 1;
    return true;
  }
  int32_t third = 0;
  if (!r.ReadNumber(third)) return false;
  // A first number above 1000 can only be a year here, and the third must be small enough for a
  // day.
  if (first > 1000 && third < 32) {
    // Year first ("2016-03-13"), whatever the day order of the locale.
    year = first;
    month = second;
    day = third;
    return true;
  }
  // "3/4/2016" is 3 April with dayFirst and 4 March without it.
  month = dayFirst ? second : first;
  day = dayFirst ? first : second;
  year = third;
  return true;
}

// "a", "a.m.", "am", "P", "p.m." ... after the time.
void ReadMeridiem(Reader& r, int32_t& hour) {
  const unsigned c = r.Peek();
  if (c == 'a' || c == 'A') {
    // 12 a.m. is hour 0, while 12 p.m. stays 12 because only hours below 12 are raised: 1 p.m.
    // becomes 13.
    if (hour == 12) hour = 0;
  } else if (c == 'p' || c == 'P') {
    if (hour < 12) hour += 12;
  } else {
    return;
  }
  r.Skip();
  r.SkipIf(".");
  r.SkipIf("mM");
  r.SkipIf(".");
}

}  // namespace

String CardinalWords(int64_t n) {
  String out;
  // Magnitude writes its "Negative " while the arguments are evaluated, hence before
  // AppendCardinal adds the number words.
  AppendCardinal(out, Magnitude(out, n));
  return out;
}

// Only the last word becomes an ordinal; what precedes it is spoken as a cardinal. 21 gives
// "Twenty First", 140 "One Hundred Fortieth", 112 "One Hundred Twelfth" and 100 "One Hundredth".
String OrdinalWords(int64_t n) {
  String out;
  const uint64_t u = Magnitude(out, n);
  const uint64_t rest100 = u % 100;
  if (rest100 == 0 || (rest100 >= 10 && rest100 <= 19)) {
    if (rest100 == 12) {
      // "Twelveth" is not a word: speak what comes before, then "Twelfth".
      if (u > 12) {
        AppendCardinal(out, u - 12);
        out.AppendChar(' ');
      }
      out.Append("Twelfth");
      return out;
    }
    AppendCardinal(out, u);
    out.Append("th");
    return out;
  }
  const uint64_t units = u % 10;
  if (units != 0) {
    // Below 10 nothing precedes the ordinal; without the test 1 would read "Zero First".
    if (u >= 10) {
      AppendCardinal(out, u - units);
      out.AppendChar(' ');
    }
    out.Append(kUnitOrdinals[units]);
    return out;
  }
  // Here the last two digits are one of 20, 30 ... 90, and everything above them is spoken first.
  const uint64_t hundreds = u / 100 * 100;
  if (hundreds != 0) {
    AppendCardinal(out, hundreds);
    out.AppendChar(' ');
  }
  out.Append(kTensOrdinals[rest100 / 10]);
  return out;
}

// Years are spoken as two pairs of digits: 2016 is "Twenty Sixteen", 1905 "Nineteen Oh Five".
// Years up to 100, from 10000 on, or within the first ten of a millennium are read as plain
// numbers, so 2005 is "Two Thousand Five".
String YearWords(int64_t year) {
  if (year > 100 && year < 10000 && year % 1000 >= 10) {
    String out = CardinalOf(static_cast<uint64_t>(year / 100));
    const int64_t rest = year % 100;
    if (rest == 0) {
      // 1900 is "Nineteen Hundred", not "Nineteen Oh Zero".
      out.Append(" Hundred");
      return out;
    }
    out.AppendChar(' ');
    if (rest < 10) out.Append("Oh ");
    AppendCardinal(out, static_cast<uint64_t>(rest));
    return out;
  }
  return CardinalWords(year);
}

String DateTime::FormatDate(const char* format) const {
  return FormatImpl(format && *format ? format : "m/d/y", false);
}

String DateTime::Format(const char* format) const {
  return FormatImpl(format && *format ? format : "m/d/y h:ii:ssap", true);
}

// Walks the format once. Date letters are tried first, then Q or the time letters depending on
// withTime, and whatever remains is copied. There is no escape, so a token letter inside literal
// text is replaced too.
String DateTime::FormatImpl(const char* format, bool withTime) const {
  String out;
  for (const char* f = format; *f;) {
    const char c = *f;
    // Reading one character ahead stays within the string, since the loop runs only while the
    // current character is not the terminating zero.
    const bool doubled = f[1] == c;
    auto number = [&](int32_t value) { out.AppendFormat(doubled ? "%02d" : "%d", value); };
    bool token = true;
    switch (c) {
      case 'd': number(day_); break;
      case 'm': number(month_); break;
      case 'w': number(weekday_); break;
      case 'y':
        // Doubling means four digits here: 2005 gives "05" for one letter and "2005" for two. Four
        // letters would print the year twice, as a token takes at most two.
        if (doubled) out.AppendFormat("%04d", year_);
        else out.AppendFormat("%02d", year_ % 100);
        break;
      case 'M': AppendName(out, MonthName(month_), doubled); break;
      case 'W': AppendName(out, WeekdayName(weekday_), doubled); break;
      case 'D':
        if (doubled) {
          out.Append(OrdinalWords(day_));
        } else {
          out.Append(String::Number(day_));
          out.Append(OrdinalSuffix(day_));
        }
        break;
      case 'Y':
        if (doubled) {
          out.Append(YearWords(year_));
        } else {
          const int32_t twoDigits = year_ % 100;
          if (twoDigits < 10) out.Append("Oh ");
          out.Append(CardinalWords(twoDigits));
        }
        break;
      default:
        token = false;
        break;
    }
    if (token) {
      f += (doubled && c != 'Q') ? 2 : 1;
      continue;
    }
    // Q is a quarter only without time; with time it is copied as a letter.
    if (!withTime && c == 'Q') {
      out.AppendFormat("Q%d", Quarter());
      ++f;
      continue;
    }
    if (withTime) {
      int32_t value = -1;
      bool timeNumber = true;
      switch (c) {
        case 'H': value = hour_; break;
        // Twelve-hour clock: 0 gives 12, 12 stays 12 and 13 gives 1.
        case 'h': value = hour_ == 0 ? 12 : (hour_ > 12 ? hour_ - 12 : hour_); break;
        case 'i': value = minute_; break;
        case 's': value = second_; break;
        default: timeNumber = false; break;
      }
      if (timeNumber) {
        number(value);
        f += doubled ? 2 : 1;
        continue;
      }
      // Both letters are needed; a lone "a" is copied as text.
      if (c == 'a' && f[1] == 'p') {
        out.AppendChar(hour_ < 12 ? 'a' : 'p');
        f += 2;
        continue;
      }
      if (c == 'A' && f[1] == 'P') {
        out.Append(hour_ < 12 ? "a.m." : "p.m.");
        f += 2;
        continue;
      }
      if (c == 'b') {
        const int32_t offset = LocalOffset();
        // The sign is written separately, so hours and minutes are taken from the magnitude: -330
        // gives "-0530".
        const int32_t magnitude = offset < 0 ? -offset : offset;
        out.AppendFormat("%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
        ++f;
        continue;
      }
    }
    out.AppendChar(c);
    ++f;
  }
  return out;
}

// Reads, in order: an optional date (month names, numeric forms with "/",
// "." or "-", year-first forms), an optional "," or ":", a time "h:mm",
// optional ":ss" and meridiem, and an optional "+hhmm" / "-hhmm" zone that
// turns the result into local time.
bool DateTime::Parse(const char* text, bool dayFirst) {
  // The result reports only whether a valid time was read. A date found before a missing or bad
  // time stays set although false is returned, and true does not mean that the date is valid.
  Clear();
  Reader r(text);
  int32_t month = 0;
  int32_t day = 0;
  int32_t year = 0;
  if (ReadDate(r, dayFirst, month, day, year)) {
    SetDateWindowed(month, day, year);
    r.SkipSpace();
    r.SkipIf(",:");
  } else {
    // No date: a text holding only a time still gives the time.
    r.Seek(0);
  }

  r.SkipSpace();
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  if (!r.ReadNumber(hour) || !r.SkipIf(":") || !r.ReadNumber(minute)) {
    ClearTime();
    return false;
  }
  r.SkipSpace();
  if (r.SkipIf(":") && !r.ReadNumber(second)) second = 0;
  r.SkipSpace();
  ReadMeridiem(r, hour);
  // The meridiem is applied before the range check, so the check sees the 24-hour value.
  SetTime(hour, minute, second);
  if (!IsTimeValid()) {
    ClearTime();
    return false;
  }

  r.SkipSpace();
  const unsigned sign = r.Peek();
  if (sign == '+' || sign == '-') {
    r.Skip();
    int32_t zone = 0;
    if (r.ReadNumber(zone)) {
      // The zone is read as one number and split into hours and minutes: 530 gives 5 * 60 + 30 =
      // 330.
      int64_t offset = static_cast<int64_t>(zone / 100) * 60 + zone % 100;
      if (sign == '-') offset = -offset;
      // Subtracting the text's offset gives UTC, and adding the local one gives local time. With
      // "10:00 +0530" and a local offset of 60 the shift is -270 minutes, giving 5:30. Without a
      // valid date LocalOffset is 0.
      AddMinutes(LocalOffset() - offset);
    }
  }
  return true;
}

}  // namespace lk
