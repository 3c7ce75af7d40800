/*
 * Decides whether a file to be installed may replace what is at its destination, and words the log
 * line for that decision. DecideOverwrite applies the entry's overwrite mode first; a mode that
 * does not settle the matter passes on to a test chosen by file type, either by date alone or by
 * version and date. Refusals that are logged go through Skip, which also notes whether the kept
 * file is recorded for removal. The disk is not touched here: what is known about the existing
 * file arrives in the question.
 */
#include "installer/OverwritePolicy.h"

#include "core/Version.h"
#include "installer/ArchiveRecord.h"
#include "installer/Destination.h"

namespace sea {
namespace {

bool IsComplete(const lk::FileStamp& stamp) { return stamp.HasDate() && stamp.HasTime(); }

OverwriteAnswer Skip(const lk::String& destination, const char* tail, bool record = false) {
  OverwriteAnswer answer;
  answer.Write = false;
  answer.Log = destination;
  answer.Log.Append(tail);
  answer.RecordForRemoval = record;
  return answer;
}

// Shared files and fonts: a complete entry stamp that the existing file
// matches or beats means there is nothing to do.
OverwriteAnswer TestByDate(const OverwriteQuestion& q) {
  const ExistingFile& e = q.Existing;
  // Equal stamps count as up to date. If the entry's stamp is incomplete or the existing one
  // unknown, the file is replaced.
  if (IsComplete(q.Stamp) && e.HasStamp && lk::FileStamp::Compare(e.Stamp, q.Stamp) >= 0)
    return Skip(q.Destination, " is up to date.\r\n");
  OverwriteAnswer answer;
  answer.Log = q.Destination;
  answer.Log.Append(" is out of date and will be replaced.\r\n");
  return answer;
}

// System files, COM servers, type libraries and versioned files: both the
// version (when both sides have one) and the date (when the existing one is
// known) must be newer.
OverwriteAnswer TestByVersionAndDate(const OverwriteQuestion& q) {
  const ExistingFile& e = q.Existing;
  const bool recordSkipped = q.Type == kEntryVersionedFile && (q.Flags & kEntryPermanent) == 0;
  lk::String reason;
  if (!IsBlankVersion(q.Version) && !IsBlankVersion(e.Version)) {
    // An equal version is refused too, before the dates are looked at.
    if (CompareVersions(q.Version, e.Version) <= 0) {
      OverwriteAnswer answer = Skip(q.Destination, "", recordSkipped);
      answer.Log.AppendFormat(" was not installed because its version (%s) is not newer than %s\r\n",
                              q.Version.c_str(), e.Version.c_str());
      return answer;
    }
    reason.Format("its version (%s) is newer than %s", q.Version.c_str(), e.Version.c_str());
  }
  if (e.HasStamp) {
    const lk::String entryDate = q.Stamp.Text();
    const lk::String existingDate = e.Stamp.Text();
    // A newer version alone is not enough: 2.0 over 1.0 is still refused when the dates are equal.
    if (lk::FileStamp::Compare(q.Stamp, e.Stamp) <= 0) {
      OverwriteAnswer answer = Skip(q.Destination, "", recordSkipped);
      answer.Log.AppendFormat(" was not installed because its date (%s) is not newer than %s.\r\n",
                              entryDate.c_str(), existingDate.c_str());
      return answer;
    }
    if (!reason.IsEmpty()) reason.Append(" and ");
    reason.AppendFormat("its date (%s) is newer than %s", entryDate.c_str(), existingDate.c_str());
  }
  OverwriteAnswer answer;
  answer.Log = q.Destination;
  if (reason.IsEmpty()) {
    answer.Log.Append(" is out of date and will be replaced.\r\n");
  } else {
    answer.Log.Append(" needs replacement because ");
    answer.Log.Append(reason);
    answer.Log.Append("\r\n");
  }
  return answer;
}

}  // namespace

OverwriteAnswer DecideOverwrite(const OverwriteQuestion& q) {
  const ExistingFile& e = q.Existing;
  const bool recordKept = IsRemovableType(q.Type) && (q.Flags & kEntryPermanent) == 0;
  // Bits 2 to 4 hold the mode as a number: flags of 0x0C give 3. Modes 0 and 5 to 7 leave the
  // decision to the file type.
  switch ((q.Flags >> 2) & 7u) {
    case 1: {
      // Mode 1 refuses whether or not the file exists, and adds no log text.
      OverwriteAnswer answer;
      answer.Write = false;
      return answer;
    }
    case 2:
      if (!e.Exists) return Skip(q.Destination, " was not installed because it does not already exist.\r\n");
      break;
    case 3:
      if (e.Exists) return Skip(q.Destination, " was not installed because it already exists.\r\n", recordKept);
      break;
    case 4:
      // Only a strictly newer existing file is kept here; with equal stamps the type test below
      // still decides.
      if (e.Exists && e.HasStamp && IsComplete(q.Stamp) && IsComplete(e.Stamp) &&
          lk::FileStamp::Compare(e.Stamp, q.Stamp) > 0)
        return Skip(q.Destination, " was not installed because the existing file is newer.\r\n", recordKept);
      break;
    default:
      break;
  }
  // Past this point the type tests can count on an existing file.
  if (!e.Exists) return OverwriteAnswer();
  switch (q.Type) {
    case kEntrySharedFile:
    case kEntryFont:
      return TestByDate(q);
    case kEntrySystemFile:
    case kEntryComServer:
    case kEntryTypeLibrary:
    case kEntryVersionedFile:
      return TestByVersionAndDate(q);
    default:
      return OverwriteAnswer();
  }
}

lk::String NormaliseVersionText(const lk::String& raw) {
  lk::String out;
  for (int32_t i = 0; i < raw.Length(); ++i) {
    const uint8_t c = raw.At(i);
    if (c == ',') {
      out.AppendChar('.');
    } else if (!lk::IsWhiteSpace(c)) {
      out.AppendByte(c);
    }
  }
  return out;
}

// Empty text counts as blank too; a blank version on either side makes TestByVersionAndDate go by
// date alone.
bool IsBlankVersion(const lk::String& text) {
  for (int32_t i = 0; i < text.Length(); ++i)
    if (!lk::IsWhiteSpace(text.At(i))) return false;
  return true;
}

lk::FileStamp ToFileStamp(const StampRecord& s) {
  lk::FileStamp stamp;
  stamp.year = s.Year;
  stamp.month = s.Month;
  stamp.day = s.Day;
  stamp.hour = s.Hour;
  stamp.minute = s.Minute;
  stamp.second = s.Second;
  return stamp;
}

}  // namespace sea
