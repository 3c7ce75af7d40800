/*
 * Takes the resources of a PE32 image out as a flat list of items, edits that list, and writes it
 * back as a complete new tree. ReadResources finds the directory through the section table and
 * TreeReader flattens its three levels of type, name and language; WriteResourceTree does the
 * reverse. SetResource and SetIconGroup change only the list, and the version and bitmap makers
 * only return data for an item, so the image stays as it was until StoreResources is called.
 * StoreResources reuses the old tree's place when the new one fits and appends a section
 * otherwise.
 */
#include "builder/ResourceSection.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "builder/PeWriter.h"

namespace builder {

namespace {

// These fields are offsets from the "PE" signature, not from the start of the file. The optional
// header follows 4 bytes of signature and a 20-byte file header, hence 24.
constexpr size_t kSectionCountField = 6;
constexpr size_t kOptionalHeaderSizeField = 20;
constexpr size_t kOptionalHeader = 24;
constexpr size_t kSectionAlignmentField = 56;
constexpr size_t kDirectoryCountField = 116;
// 24 + 96 + 2 * 8 = 136. The 96 holds for PE32 only; PE32+ has its directories 16 bytes further
// on, which is why ReadLayout insists on the magic 0x10B.
constexpr size_t kResourceDirectory = 136;  // data directory 2: RVA and size
constexpr uint32_t kSectionHeaderSize = 40;
// In a directory entry this bit marks a text name in the first field and a subdirectory in the
// second; the other 31 bits are then an offset from the start of the tree.
constexpr uint32_t kHighBit = 0x80000000u;
// Several entries may point to the same subdirectory, so a small tree could unfold into a huge
// list; this bounds it.
constexpr int kMaxItems = 4096;

struct Section {
  uint32_t Header = 0;  // file offset of the section header
  uint32_t VirtualSize = 0, VirtualAddress = 0, RawSize = 0, RawOffset = 0;
};

struct PeLayout {
  uint32_t Pe = 0;
  std::vector<Section> Sections;
};

bool ReadLayout(const std::vector<uint8_t>& image, PeLayout& layout, std::string& error) {
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') {
    error = "the engine is not a Windows executable";
    return false;
  }
  layout.Pe = ReadU32(image, 60);
  if (layout.Pe < 64 || layout.Pe + kResourceDirectory + 8 > image.size() ||
      std::memcmp(&image[layout.Pe], "PE\0\0", 4) != 0 || ReadU16(image, layout.Pe + kOptionalHeader) != 0x10B) {
    error = "the engine is not a PE32 executable";
    return false;
  }
  const uint32_t count = ReadU16(image, layout.Pe + kSectionCountField);
  // The optional header has no fixed length, so the section table is found through the size stored
  // in the file header.
  const uint32_t table = layout.Pe + kOptionalHeader + ReadU16(image, layout.Pe + kOptionalHeaderSizeField);
  // Widened to 64 bits so that the sum cannot wrap and pass the test.
  if (table + uint64_t{count} * kSectionHeaderSize > image.size()) {
    error = "the engine's section table is cut short";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Section s;
    s.Header = table + i * kSectionHeaderSize;
    s.VirtualSize = ReadU32(image, s.Header + 8);
    s.VirtualAddress = ReadU32(image, s.Header + 12);
    s.RawSize = ReadU32(image, s.Header + 16);
    s.RawOffset = ReadU32(image, s.Header + 20);
    layout.Sections.push_back(s);
  }
  return true;
}

// The section holding an RVA, or null.
const Section* SectionOf(const PeLayout& layout, uint32_t rva) {
  for (const Section& s : layout.Sections) {
    // Either size may be the larger: raw data is padded to the file alignment, while a section may
    // also reserve memory the file does not fill. An address found here may therefore have no
    // bytes in the file, and callers compare with RawSize themselves.
    const uint32_t size = std::max(s.VirtualSize, s.RawSize);
    // Subtracting after the first test avoids the overflow that VirtualAddress + size could have.
    // The pointer returned leads into layout.Sections and is valid only as long as that is
    // unchanged.
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) return &s;
  }
  return nullptr;
}

// Reads the tree below the resource directory with every offset checked.
class TreeReader {
 public:
  TreeReader(const std::vector<uint8_t>& image, const PeLayout& layout, uint32_t base, uint32_t limit)
      : image_(image), layout_(layout), base_(base), limit_(limit) {}

  // On failure the items read so far remain in the list, so the list is of use only when this
  // returns true.
  bool Read(std::vector<ResourceItem>& items, std::string& error) {
    ResourceItem partial;
    if (!Directory(0, 0, partial, items)) {
      error = "the engine's resources are damaged";
      return false;
    }
    return true;
  }

 private:
  // Offsets count from the start of the tree; the 64-bit sum cannot wrap.
  bool Inside(uint64_t offset, uint64_t size) const { return offset + size <= limit_; }

  // A number sits in the low 16 bits of the field itself. A text is stored elsewhere in the tree
  // as a 16-bit length followed by that many UTF-16 units, without a terminator.
  bool Name(uint32_t field, ResourceName& name) const {
    if ((field & kHighBit) == 0) {
      name = ResourceName::Of(static_cast<uint16_t>(field));
      return true;
    }
    const uint32_t at = field & ~kHighBit;
    if (!Inside(at, 2)) return false;
    const uint16_t length = ReadU16(image_, base_ + at);
    if (!Inside(at + 2, uint64_t{length} * 2)) return false;
    name.IsNumber = false;
    name.Text.clear();
    for (uint16_t i = 0; i < length; ++i) name.Text.push_back(ReadU16(image_, base_ + at + 2 + 2 * i));
    return true;
  }

  bool Data(uint32_t at, ResourceItem& item) const {
    if (!Inside(at, 16)) return false;
    const uint32_t rva = ReadU32(image_, base_ + at);
    const uint32_t size = ReadU32(image_, base_ + at + 4);
    item.CodePage = ReadU32(image_, base_ + at + 8);
    // Unlike the other offsets in the tree, this is an address in the loaded image, so it has to
    // go through the section table and may even lie in another section. With a section at address
    // 0x5000 and file offset 0x3000, data at 0x5100 is read from 0x3100.
    const Section* section = SectionOf(layout_, rva);
    if (section == nullptr) return false;
    const uint64_t offset = uint64_t{section->RawOffset} + (rva - section->VirtualAddress);
    // Both limits are needed: the data must stay within its section's raw bytes, and those must
    // really be present in the file.
    if (offset + size > uint64_t{section->RawOffset} + section->RawSize || offset + size > image_.size()) return false;
    item.Data.assign(image_.begin() + static_cast<std::ptrdiff_t>(offset),
                     image_.begin() + static_cast<std::ptrdiff_t>(offset + size));
    return true;
  }

  // Calls itself once per level: 0 for types, 1 for names, 2 for languages. The one partial item
  // is shared on the way down and each entry overwrites its own level's field, so at a leaf it
  // holds the full path and is copied there.
  bool Directory(uint32_t at, int level, ResourceItem& partial, std::vector<ResourceItem>& items) {
    if (level > 2 || !Inside(at, 16)) return false;
    // The header counts text names and numbers separately; their entries of 8 bytes follow each
    // other directly after the 16 header bytes.
    const uint32_t entries = uint32_t{ReadU16(image_, base_ + at + 12)} + ReadU16(image_, base_ + at + 14);
    if (!Inside(at + 16, uint64_t{entries} * 8)) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t nameField = ReadU32(image_, base_ + at + 16 + 8 * i);
      const uint32_t target = ReadU32(image_, base_ + at + 20 + 8 * i);
      ResourceName name;
      if (!Name(nameField, name)) return false;
      if (level == 0) partial.Type = name;
      if (level == 1) partial.Name = name;
      if (level == 2) partial.Language = name.Number;
      if ((target & kHighBit) != 0) {
        // A subdirectory must lie behind its parent: no loops.
        if ((target & ~kHighBit) <= at || !Directory(target & ~kHighBit, level + 1, partial, items)) return false;
      } else {
        // Data may hang on the language level only, so each accepted item has a type, a name and a
        // language.
        if (level != 2 || static_cast<int>(items.size()) >= kMaxItems) return false;
        ResourceItem item = partial;
        if (!Data(target, item)) return false;
        items.push_back(std::move(item));
      }
    }
    return true;
  }

  const std::vector<uint8_t>& image_;
  const PeLayout& layout_;
  uint32_t base_;
  uint32_t limit_;
};

// The order the resource format requires within a directory: text names ahead of numbers, each
// kind ascending. Lookups may rely on it.
bool NameLess(const ResourceName& a, const ResourceName& b) {
  if (a.IsNumber != b.IsNumber) return !a.IsNumber;  // text names first
  if (a.IsNumber) return a.Number < b.Number;
  return a.Text < b.Text;
}

// Rounds up to a multiple: Align(13, 4) is 16 and Align(16, 4) stays 16. The alignment must not be
// 0.
uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) { WriteU16(out, at, value); }
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { WriteU32(out, at, value); }

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    // The lead byte tells how many bytes follow; the mask on the next line keeps its payload, 5, 4
    // or 3 bits for 1, 2 or 3 following bytes.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra > 0) code = c & (0x3F >> extra);
    // A sequence cut short by the end of the text ends it.
    if (extra > 0 && i + extra >= utf8.size()) break;
    for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    // Codes beyond 16 bits become a surrogate pair: for F0 9F 98 80 the code is 0x1F600, less
    // 0x10000 leaves 0xF600, giving 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// One node of a version resource: header, key, value, children.
std::vector<uint8_t> VersionNode(const std::u16string& key, const std::vector<uint8_t>& value, bool text,
                                 uint16_t valueLength, const std::vector<std::vector<uint8_t>>& children) {
  // Room for the three 16-bit header fields; they are filled in last because the total length is
  // known only then.
  std::vector<uint8_t> out(6, 0);
  for (char16_t c : key) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  // The value starts on a 4-byte boundary. For the key "Translation" that is 6 + 22 + 2 = 30,
  // padded to 32.
  out.resize(Align(static_cast<uint32_t>(out.size()), 4), 0);
  out.insert(out.end(), value.begin(), value.end());
  for (const std::vector<uint8_t>& child : children) {
    // Each child also starts on a multiple of 4. That keeps the padding inside it right, since it
    // was computed from the child's own start. The padding counts in this node's length but not in
    // that of the child before it.
    out.resize(Align(static_cast<uint32_t>(out.size()), 4), 0);
    out.insert(out.end(), child.begin(), child.end());
  }
  Put16(out, 0, static_cast<uint16_t>(out.size()));
  // Counted in UTF-16 units for a text, terminator included, and in bytes for binary data, so the
  // caller has to supply it.
  Put16(out, 2, valueLength);
  Put16(out, 4, text ? 1 : 0);
  return out;
}

// Ends the text with a NUL unit, which is why the length passed along with it is text.size() + 1.
std::vector<uint8_t> TextValue(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// "1.2.3" -> four 16-bit parts; missing or non-numeric parts are 0.
void VersionParts(const std::string& version, uint16_t (&parts)[4]) {
  // Parts a short version does not name are zero ("1.0" is 1.0.0.0).
  for (uint16_t& part : parts) part = 0;
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t value = 0;
    while (at < version.size() && version[at] >= '0' && version[at] <= '9') {
      // Capping after each digit keeps the sum from overflowing however many digits follow;
      // "1.70000" gives 1 and 65535.
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(version[at] - '0'), 65535);
      ++at;
    }
    parts[i] = static_cast<uint16_t>(value);
    // Anything but a dot ends the reading, and all later parts stay 0: "1.2-beta.7" gives 1.2.0.0.
    if (at >= version.size() || version[at] != '.') break;
    ++at;
  }
}

}  // namespace

bool ReadResources(const std::vector<uint8_t>& image, std::vector<ResourceItem>& items, std::string& error) {
  items.clear();
  PeLayout layout;
  if (!ReadLayout(image, layout, error)) return false;
  // The header may list fewer directories than the third; such an image has no resources, which is
  // an empty list and no error. The same goes for an address of 0.
  if (ReadU32(image, layout.Pe + kDirectoryCountField) <= 2) return true;
  const uint32_t rva = ReadU32(image, layout.Pe + kResourceDirectory);
  if (rva == 0) return true;
  const Section* section = SectionOf(layout, rva);
  // SectionOf also accepts addresses past the raw data; the tree needs bytes in the file, and the
  // subtraction for limit below must not go under zero.
  if (section == nullptr || rva - section->VirtualAddress >= section->RawSize) {
    error = "the engine's resource directory lies outside its sections";
    return false;
  }
  const uint32_t base = section->RawOffset + (rva - section->VirtualAddress);
  const uint32_t limit = section->RawSize - (rva - section->VirtualAddress);
  if (uint64_t{base} + limit > image.size()) {
    error = "the engine's resource section is cut short";
    return false;
  }
  return TreeReader(image, layout, base, limit).Read(items, error);
}

// Works in two passes: first each part gets its offset, in the order directories, name texts, data
// entries, data; then all is written into a buffer of the final size. The input may come in any
// order. baseRva is the address at which the tree's first byte will be loaded.
std::vector<uint8_t> WriteResourceTree(const std::vector<ResourceItem>& input, uint32_t baseRva) {
  std::vector<ResourceItem> items = input;
  // The grouping below compares an item only with the last group, so equal types and names must
  // stand side by side. Being stable, the sort keeps items alike in all three in their given
  // order.
  std::stable_sort(items.begin(), items.end(), [](const ResourceItem& a, const ResourceItem& b) {
    if (!(a.Type == b.Type)) return NameLess(a.Type, b.Type);
    if (!(a.Name == b.Name)) return NameLess(a.Name, b.Name);
    return a.Language < b.Language;
  });
  // The tree's shape: types, the names of each type, the items of each name.
  struct NameGroup {
    ResourceName Name;
    // Indices into the sorted items, which also number the data entries.
    std::vector<size_t> Items;
    uint32_t Offset = 0;
  };
  struct TypeGroup {
    ResourceName Type;
    std::vector<NameGroup> Names;
    uint32_t Offset = 0;
  };
  std::vector<TypeGroup> types;
  for (size_t i = 0; i < items.size(); ++i) {
    if (types.empty() || !(types.back().Type == items[i].Type)) types.push_back(TypeGroup{items[i].Type, {}, 0});
    std::vector<NameGroup>& names = types.back().Names;
    if (names.empty() || !(names.back().Name == items[i].Name)) names.push_back(NameGroup{items[i].Name, {}, 0});
    names.back().Items.push_back(i);
  }
  // A directory takes 16 bytes and 8 per entry, so with two types the root ends at 32 and the
  // first type's directory starts there. All type directories come before all name directories,
  // which puts each subdirectory behind its parent, as TreeReader demands.
  uint32_t offset = 16 + 8 * static_cast<uint32_t>(types.size());
  for (TypeGroup& type : types) {
    type.Offset = offset;
    offset += 16 + 8 * static_cast<uint32_t>(type.Names.size());
  }
  for (TypeGroup& type : types)
    for (NameGroup& name : type.Names) {
      name.Offset = offset;
      offset += 16 + 8 * static_cast<uint32_t>(name.Items.size());
    }
  // Name texts, each once.
  std::vector<std::pair<std::u16string, uint32_t>> texts;
  // Places a text at the running offset on its first use and returns the known place after that.
  // The loop below calls it for each text name, so the calls made while writing only look up and
  // no longer move the offset.
  auto textOffset = [&](const std::u16string& text) {
    for (const auto& known : texts)
      if (known.first == text) return known.second;
    texts.emplace_back(text, offset);
    offset += 2 + 2 * static_cast<uint32_t>(text.size());
    return texts.back().second;
  };
  for (TypeGroup& type : types) {
    if (!type.Type.IsNumber) textOffset(type.Type.Text);
    for (NameGroup& name : type.Names)
      if (!name.Name.IsNumber) textOffset(name.Name.Text);
  }
  offset = Align(offset, 4);
  const uint32_t entries = offset;
  offset += 16 * static_cast<uint32_t>(items.size());
  // Start of each item's data within the tree, on an 8-byte boundary.
  std::vector<uint32_t> dataAt(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    offset = Align(offset, 8);
    dataAt[i] = offset;
    offset += static_cast<uint32_t>(items[i].Data.size());
  }
  std::vector<uint8_t> out(Align(offset, 8), 0);

  // Writes one directory of any level: keyOf yields an entry's name and targetOf its second field.
  // The keys must already be sorted, text names first, since the two counts alone tell the kinds
  // apart. Header fields not written here stay 0.
  auto writeDirectory = [&](uint32_t at, const auto& keys, auto keyOf, auto targetOf) {
    uint16_t named = 0, numbered = 0;
    for (const auto& key : keys) (keyOf(key).IsNumber ? numbered : named)++;
    Put16(out, at + 12, named);
    Put16(out, at + 14, numbered);
    uint32_t slot = at + 16;
    for (const auto& key : keys) {
      const ResourceName& name = keyOf(key);
      Put32(out, slot, name.IsNumber ? name.Number : (kHighBit | textOffset(name.Text)));
      Put32(out, slot + 4, targetOf(key));
      slot += 8;
    }
  };
  writeDirectory(0, types, [](const TypeGroup& t) -> const ResourceName& { return t.Type; },
                 [](const TypeGroup& t) { return kHighBit | t.Offset; });
  for (const TypeGroup& type : types) {
    writeDirectory(type.Offset, type.Names, [](const NameGroup& n) -> const ResourceName& { return n.Name; },
                   [](const NameGroup& n) { return kHighBit | n.Offset; });
    for (const NameGroup& name : type.Names) {
      std::vector<ResourceName> languages;
      for (size_t i : name.Items) languages.push_back(ResourceName::Of(items[i].Language));
      // Steps through name.Items alongside the languages. This holds because writeDirectory calls
      // targetOf exactly once per key, in order.
      size_t k = 0;
      writeDirectory(name.Offset, languages, [](const ResourceName& n) -> const ResourceName& { return n; },
                     [&](const ResourceName&) { return entries + 16 * static_cast<uint32_t>(name.Items[k++]); });
    }
  }
  for (const auto& [text, at] : texts) {
    Put16(out, at, static_cast<uint16_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) Put16(out, at + 2 + 2 * i, text[i]);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const uint32_t at = entries + 16 * static_cast<uint32_t>(i);
    // The only place where the load address enters; everything else is relative to the tree. So
    // the tree's size and layout are the same for any baseRva, which StoreResources relies on.
    Put32(out, at, baseRva + dataAt[i]);
    Put32(out, at + 4, static_cast<uint32_t>(items[i].Data.size()));
    Put32(out, at + 8, items[i].CodePage);
    std::copy(items[i].Data.begin(), items[i].Data.end(), out.begin() + dataAt[i]);
  }
  return out;
}

// Replaces the whole tree, so items must hold all resources that are to remain, not just the
// changed ones.
bool StoreResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& items, std::string& error) {
  PeLayout layout;
  if (!ReadLayout(image, layout, error)) return false;
  const uint32_t pe = layout.Pe;
  const uint32_t rva = ReadU32(image, pe + kResourceDirectory);
  const Section* section = rva != 0 ? SectionOf(layout, rva) : nullptr;
  if (section != nullptr) {
    const uint32_t start = rva - section->VirtualAddress;
    std::vector<uint8_t> tree = WriteResourceTree(items, rva);
    // The room counts from the directory's start to the end of the section's raw data, so the
    // section is never enlarged in the file.
    if (start < section->RawSize && tree.size() <= section->RawSize - start) {
      const uint32_t base = section->RawOffset + start;
      // Clears up to the section's end first, or the rest of a longer old tree would remain behind
      // the new one.
      std::fill(image.begin() + base, image.begin() + section->RawOffset + section->RawSize, 0);
      std::copy(tree.begin(), tree.end(), image.begin() + base);
      // The virtual size only grows: the tree may reach into raw padding beyond the old size,
      // which has to count as part of the section to be surely mapped.
      WriteU32(image, section->Header + 8, std::max<uint32_t>(section->VirtualSize, start + static_cast<uint32_t>(tree.size())));
      WriteU32(image, pe + kResourceDirectory + 4, static_cast<uint32_t>(tree.size()));
      return true;
    }
  }
  // A new section: its address is known once it is placed; the tree's size
  // does not depend on it.
  std::vector<uint8_t> tree = WriteResourceTree(items, 0);
  AppendedSection placed;
  if (!AppendSection(image, ".rsrc2", tree, placed, error)) return false;
  // Built again now that the address is known; having the same size as the first, it fits the
  // bytes just appended.
  tree = WriteResourceTree(items, placed.VirtualAddress);
  std::copy(tree.begin(), tree.end(), image.begin() + placed.RawOffset);
  WriteU32(image, pe + kResourceDirectory, placed.VirtualAddress);
  WriteU32(image, pe + kResourceDirectory + 4, static_cast<uint32_t>(tree.size()));
  return true;
}

void SetResource(std::vector<ResourceItem>& items, const ResourceName& type, const ResourceName& name,
                 std::vector<uint8_t> data, uint16_t language) {
  // Language plays no part in the match: the first item of this type and name gets the new data
  // and keeps its language and code page. The language argument serves a newly added item only.
  for (ResourceItem& item : items) {
    if (item.Type == type && item.Name == name) {
      item.Data = std::move(data);
      return;
    }
  }
  items.push_back(ResourceItem{type, name, language, 0, std::move(data)});
}

// Replaces icon group 1 by the images of an .ico file. File and group share a 6-byte header, but a
// file entry has 16 bytes and ends with a 4-byte file offset, where a group entry has 14 and ends
// with the 2-byte number of an icon resource. On false, error reads as the rest of a sentence that
// starts with the file's name.
bool SetIconGroup(std::vector<ResourceItem>& items, const std::string& ico, std::string& error) {
  const std::vector<uint8_t> file(ico.begin(), ico.end());
  // The second field is 1 for icons and 2 for cursors; a file without images is refused too.
  if (file.size() < 6 || ReadU16(file, 0) != 0 || ReadU16(file, 2) != 1 || ReadU16(file, 4) == 0) {
    error = "is not an icon (.ico) file";
    return false;
  }
  const uint16_t count = ReadU16(file, 4);
  if (file.size() < 6 + size_t{count} * 16) {
    error = "is an icon file cut short";
    return false;
  }
  // Group 1 and the icons it names go; the language of the group stays.
  uint16_t language = 0x409;
  std::vector<uint16_t> oldIcons;
  for (const ResourceItem& item : items) {
    if (item.Type == ResourceName::Of(kResourceGroupIcon) && item.Name == ResourceName::Of(1)) {
      language = item.Language;
      // Stops at the count the group states or at the end of its data, whichever comes first. The
      // size test stands first so that the count itself is read from data long enough to hold it.
      for (size_t i = 0; 6 + i * 14 + 14 <= item.Data.size() && i < ReadU16(item.Data, 4); ++i)
        oldIcons.push_back(ReadU16(item.Data, 6 + i * 14 + 12));
    }
  }
  // Only the icons group 1 listed go with it; others stay, as they may belong to another group.
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const ResourceItem& item) {
                               if (item.Type == ResourceName::Of(kResourceGroupIcon) && item.Name == ResourceName::Of(1))
                                 return true;
                               return item.Type == ResourceName::Of(kResourceIcon) && item.Name.IsNumber &&
                                      std::find(oldIcons.begin(), oldIcons.end(), item.Name.Number) != oldIcons.end();
                             }),
              items.end());
  // One past the highest icon number left, so that the new icons replace none: if only icon 7
  // stayed, they start at 8.
  uint16_t nextId = 1;
  for (const ResourceItem& item : items)
    if (item.Type == ResourceName::Of(kResourceIcon) && item.Name.IsNumber && item.Name.Number >= nextId)
      nextId = static_cast<uint16_t>(item.Name.Number + 1);
  std::vector<uint8_t> group(6 + size_t{count} * 14, 0);
  WriteU16(group, 2, 1);
  WriteU16(group, 4, count);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = 6 + size_t{i} * 16;
    const uint32_t size = ReadU32(file, entry + 8);
    const uint32_t offset = ReadU32(file, entry + 12);
    // The old group has been removed by now, so after this failure the list is only partly changed
    // and should not be stored.
    if (size == 0 || uint64_t{offset} + size > file.size()) {
      error = "is an icon file whose image " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    // The first 12 bytes, from width to image size, are the same in both entry forms; only the
    // last field differs.
    std::copy(file.begin() + entry, file.begin() + entry + 12, group.begin() + 6 + size_t{i} * 14);
    const uint16_t id = static_cast<uint16_t>(nextId + i);
    WriteU16(group, 6 + size_t{i} * 14 + 12, id);
    items.push_back(ResourceItem{ResourceName::Of(kResourceIcon), ResourceName::Of(id), language, 0,
                                 std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size)});
  }
  items.push_back(ResourceItem{ResourceName::Of(kResourceGroupIcon), ResourceName::Of(1), language, 0, group});
  return true;
}

std::vector<uint8_t> MakeVersionResource(const std::string& productName, const std::string& version,
                                         const std::string& publisher) {
  uint16_t parts[4];
  VersionParts(version, parts);
  // The fixed block of a version resource, 52 bytes; the fields not set below stay 0.
  std::vector<uint8_t> fixed(52, 0);
  WriteU32(fixed, 0, 0xFEEF04BD);
  WriteU32(fixed, 4, 0x00010000);
  // The same number serves as file version at 8 and product version at 16, two parts to a word:
  // 1.2.3 is stored as 0x00010002 and 0x00030000.
  for (size_t at : {size_t{8}, size_t{16}}) {
    WriteU32(fixed, at, (uint32_t{parts[0]} << 16) | parts[1]);
    WriteU32(fixed, at + 4, (uint32_t{parts[2]} << 16) | parts[3]);
  }
  WriteU32(fixed, 24, 0x3F);       // flags mask
  WriteU32(fixed, 32, 0x40004);    // Windows NT, 32-bit
  WriteU32(fixed, 36, 1);          // an application
  const std::pair<const char*, std::string> values[] = {
      {"CompanyName", publisher},
      {"FileDescription", productName + " Setup"},
      {"FileVersion", version},
      {"ProductName", productName},
      {"ProductVersion", version},
  };
  std::vector<std::vector<uint8_t>> strings;
  for (const auto& [key, value] : values) {
    // An empty value gets no entry at all. FileDescription is never empty because of its suffix.
    if (value.empty()) continue;
    const std::u16string text = Utf16(value);
    strings.push_back(VersionNode(Utf16(key), TextValue(text), true, static_cast<uint16_t>(text.size() + 1), {}));
  }
  // The key spells language 0x0409 and code page 0x04B0 (Unicode) in hexadecimal. The translation
  // bytes below name the same pair, low byte first, and must be changed together with it, as
  // readers use them to find this table.
  const std::vector<uint8_t> table = VersionNode(u"040904B0", {}, true, 0, strings);
  const std::vector<uint8_t> stringInfo = VersionNode(u"StringFileInfo", {}, true, 0, {table});
  const std::vector<uint8_t> translation = {0x09, 0x04, 0xB0, 0x04};
  const std::vector<uint8_t> var = VersionNode(u"Translation", translation, false, 4, {});
  const std::vector<uint8_t> varInfo = VersionNode(u"VarFileInfo", {}, true, 0, {var});
  return VersionNode(u"VS_VERSION_INFO", fixed, false, 52, {stringInfo, varInfo});
}

// Returns the bitmap in its resource form, which lacks the 14-byte file header. An empty result
// means failure, with error set to the rest of a sentence about the file.
std::vector<uint8_t> PageBitmapResource(const std::string& bmp, int width, int height, std::string& error) {
  const std::vector<uint8_t> file(bmp.begin(), bmp.end());
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || ReadU32(file, 14) < 40) {
    error = "is not a BMP file";
    return {};
  }
  const int32_t w = static_cast<int32_t>(ReadU32(file, 18));
  const int32_t h = static_cast<int32_t>(ReadU32(file, 22));
  const uint16_t bpp = ReadU16(file, 28);
  const uint32_t compression = ReadU32(file, 30);
  if (bpp != 24 || compression != 0) {
    error = "must be an uncompressed 24-bit BMP, not " + std::to_string(bpp) + " bits per pixel" +
            (compression != 0 ? " compressed" : "");
    return {};
  }
  // A negative height means rows stored from the top down. Both directions are accepted, and the
  // header copied below keeps the sign.
  if (w != width || (h != height && h != -height)) {
    error = "must be " + std::to_string(width) + " x " + std::to_string(height) + " pixels, not " + std::to_string(w) +
            " x " + std::to_string(h < 0 ? -h : h);
    return {};
  }
  // Rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes and are stored in (240 + 31)
  // / 32 * 4 = 32.
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(w)} * 24 + 31) / 32 * 4;
  const uint32_t bits = ReadU32(file, 10);
  if (bits < 54 || bits + stride * static_cast<uint64_t>(height) > file.size()) {
    error = "is a BMP file cut short";
    return {};
  }
  // The resource is the header followed directly by the pixels.
  const uint32_t headerSize = ReadU32(file, 14);
  // Longer header versions begin with the same 40 bytes, so the rest is cut off and the size field
  // set to match; a reader finds the pixels by that size.
  std::vector<uint8_t> resource(file.begin() + 14, file.begin() + 14 + std::min<uint32_t>(headerSize, 40));
  WriteU32(resource, 0, 40);
  // Taken from the offset the file states, since a longer header or a gap may lie ahead of the
  // pixels.
  resource.insert(resource.end(), file.begin() + bits, file.begin() + bits + static_cast<std::ptrdiff_t>(stride * height));
  return resource;
}

}  // namespace builder
