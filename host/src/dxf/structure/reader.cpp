// StructureReader: sections, header variables, tables and records from tags.
#include "arx/dxf/structure.h"

#include <charconv>

namespace arx::dxf {
namespace {

std::string shortText(std::string_view s) {
  std::string r;
  for (unsigned char c : s.substr(0, 40)) r.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return r;
}

std::string_view trimmed(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string DxfWarning::text() const {
  return (binary ? "byte offset " : "line ") + std::to_string(where) + ": " + message;
}

StructureReader::StructureReader(TagReader& tags) : tags_(tags) {}

void StructureReader::warn(std::string message, std::uint64_t where) {
  // A damaged file can repeat one problem many times; the first ones tell it.
  if (warnings_.size() < 200) warnings_.push_back({std::move(message), where, tags_.binary()});
}

StructureReader::Event StructureReader::fail(std::string message, std::uint64_t where) {
  tags_.fail(std::move(message), where);
  done_ = true;
  return Event::Error;
}

bool StructureReader::readRecord(const Tag& head, Record& into) {
  into.type = head.text;
  into.where = head.where;
  into.tags.clear();
  for (auto& c : into.children) spare_.push_back(std::move(c));
  into.children.clear();
  // Each tag is read into its place in the record.
  for (;;) {
    Tag& t = into.tags.emplace_back();
    if (!tags_.next(t)) {
      into.tags.pop_back();
      return !tags_.error();
    }
    if (t.code == 0) {
      tags_.unread(t);
      into.tags.pop_back();
      return true;
    }
  }
}

StructureReader::Event StructureReader::next() {
  if (done_) return tags_.error() ? Event::Error : Event::End;
  tags_.resetScratch();
  Tag t;
  for (;;) {
    if (!tags_.next(t)) {
      if (tags_.error()) return fail("", 0);
      if (inSection_)
        return fail("unexpected end of file in section " + section_ + " (begun at line " +
                        std::to_string(sectionWhere_) + ")",
                    tags_.binary() ? tags_.offset() : tags_.line());
      if (!sawSection_) return fail("no SECTION found: this is not a DXF file", 1);
      warn("the file ends without 0/EOF", tags_.binary() ? tags_.offset() : tags_.line());
      done_ = true;
      return Event::End;
    }
    if (!inSection_) {
      if (t.code == 0 && t.text == "EOF") {
        done_ = true;
        return Event::End;
      }
      if (t.code == 0 && t.text == "SECTION") {
        Tag name;
        if (!tags_.next(name) || name.code != 2) {
          if (tags_.error()) return fail("", 0);
          return fail("SECTION without its name (group code 2)", t.where);
        }
        section_.assign(trimmed(name.text));
        inSection_ = true;
        sawSection_ = true;
        sectionWhere_ = t.where;
        table_.clear();
        return Event::SectionBegin;
      }
      return fail("0/SECTION expected, found group code " + std::to_string(t.code) + " '" +
                      shortText(t.text) + "'",
                  t.where);
    }

    if (section_ == "HEADER" && t.code == 9) {
      record_.type = t.text;
      record_.where = t.where;
      record_.tags.clear();
      Tag v;
      while (tags_.next(v)) {
        if (v.code == 9 || v.code == 0) {
          tags_.unread(v);
          break;
        }
        record_.tags.push_back(v);
      }
      if (tags_.error()) return fail("", 0);
      if (!record_.tags.empty()) {
        if (record_.type == "$ACADVER") {
          tags_.setVersion(record_.tags.front().text);
          tags_.rereadPushed();
        } else if (record_.type == "$DWGCODEPAGE") {
          if (!tags_.setCodePage(record_.tags.front().text))
            warn("unknown code page '" + shortText(record_.tags.front().text) + "'; texts read as " +
                     tags_.codec().name(),
                 record_.where);
          tags_.rereadPushed();
        }
      }
      return Event::HeaderVariable;
    }

    if (t.code != 0) {
      // Sections such as THUMBNAILIMAGE begin with their data, not a record.
      Tag head = t;
      head.code = 0;
      head.text = {};
      record_.type = {};
      record_.where = t.where;
      record_.tags.clear();
      record_.tags.push_back(t);
      Record rest;
      if (!readRecord(head, rest)) return fail("", 0);
      record_.tags.insert(record_.tags.end(), rest.tags.begin(), rest.tags.end());
      return Event::Record;
    }

    if (t.text == "ENDSEC") {
      if (inTable_) {
        warn("table " + table_ + " has no ENDTAB", t.where);
        tags_.unread(t);
        inTable_ = false;
        return Event::TableEnd;
      }
      if (section_ == "HEADER") {
        // dxflib (LibreCAD's writer) ends the header after $HANDSEED and
        // goes on with the other variables before the next SECTION. They
        // are still the header's.
        Tag peek;
        if (tags_.next(peek)) {
          tags_.unread(peek);
          if (peek.code == 9) {
            warn("header variables follow the header's ENDSEC; read as part of the header", t.where);
            continue;
          }
        } else if (tags_.error()) {
          return fail("", 0);
        }
      }
      inSection_ = false;
      return Event::SectionEnd;
    }
    if (t.text == "EOF" || t.text == "SECTION") {
      tags_.unread(t);
      if (inTable_) {
        warn("table " + table_ + " has no ENDTAB", t.where);
        inTable_ = false;
        return Event::TableEnd;
      }
      warn("section " + section_ + " (begun at " + (tags_.binary() ? "byte offset " : "line ") +
               std::to_string(sectionWhere_) + ") has no ENDSEC; it ends here",
           t.where);
      inSection_ = false;
      return Event::SectionEnd;
    }

    if (section_ == "TABLES") {
      if (t.text == "TABLE") {
        if (inTable_) {
          warn("table " + table_ + " has no ENDTAB", t.where);
          tags_.unread(t);
          inTable_ = false;
          return Event::TableEnd;
        }
        if (!readRecord(t, record_)) return fail("", 0);
        table_.clear();
        for (const Tag& h : record_.tags)
          if (h.code == 2) {
            table_.assign(trimmed(h.text));
            break;
          }
        if (table_.empty()) return fail("TABLE without its name (group code 2)", t.where);
        inTable_ = true;
        return Event::TableBegin;
      }
      if (t.text == "ENDTAB") {
        if (!readRecord(t, record_)) return fail("", 0);
        if (!inTable_) {
          warn("ENDTAB without TABLE", t.where);
          continue;
        }
        inTable_ = false;
        return Event::TableEnd;
      }
      if (!inTable_) return fail("record " + shortText(t.text) + " outside a TABLE", t.where);
    } else if (section_ == "HEADER") {
      return fail("header variable (group code 9) expected, found 0/" + shortText(t.text), t.where);
    }

    if (!readRecord(t, record_)) return fail("", 0);
    bool followers = record_.type == "POLYLINE";
    if (record_.type == "INSERT")
      for (const Tag& a : record_.tags)
        if (a.code == 66 && a.integer == 1) followers = true;
    if (followers) {
      Tag c;
      for (;;) {
        if (!tags_.next(c)) {
          if (tags_.error()) return fail("", 0);
          break;  // end of input: the next call reports it
        }
        if (c.text != "VERTEX" && c.text != "ATTRIB" && c.text != "SEQEND") {
          tags_.unread(c);
          warn(std::string(record_.type) + " without SEQEND", record_.where);
          break;
        }
        Record child;
        if (!spare_.empty()) {
          child = std::move(spare_.back());
          spare_.pop_back();
        }
        if (!readRecord(c, child)) return fail("", 0);
        const bool end = child.type == "SEQEND";
        record_.children.push_back(std::move(child));
        if (end) break;
      }
    }
    return Event::Record;
  }
}

bool parseHandle(std::string_view text, std::uint64_t& out) noexcept {
  text = trimmed(text);
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  out = v;
  return true;
}

std::string formatHandle(std::uint64_t handle) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, handle, 16);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool splitRecord(const Record& record, RecordParts& parts, std::string* problem) {
  parts = RecordParts{};
  const auto& tags = record.tags;
  const std::size_t n = tags.size();
  parts.xdata = {n, n};
  bool open = false;
  RecordParts::AppGroup group;
  RecordParts::Subclass current;
  bool named = false;
  current.tags.begin = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Tag& t = tags[i];
    if (t.code == 1001 && !open) {
      parts.xdata = {i, n};
      break;
    }
    if (t.code == 102) {
      if (!t.text.empty() && t.text.front() == '{') {
        if (open) {
          if (problem) *problem = "nested {" + std::string(t.text.substr(1)) + " group";
          return false;
        }
        open = true;
        group = {};
        group.name = t.text.substr(1);
        group.whole.begin = i;
        group.tags.begin = i + 1;
        continue;
      }
      if (trimmed(t.text) == "}") {
        if (!open) {
          if (problem) *problem = "'}' without an open {group";
          return false;
        }
        open = false;
        group.tags.end = i;
        group.whole.end = i + 1;
        parts.appGroups.push_back(group);
        continue;
      }
    }
    if (open) continue;
    if (t.code == 100) {
      current.tags.end = i;
      if (named || !current.tags.empty()) parts.subclasses.push_back(current);
      current = {};
      current.name = t.text;
      current.tags.begin = i + 1;
      named = true;
      continue;
    }
    if (!named) {
      if ((t.code == 5 || t.code == 105) && parts.handle < 0) parts.handle = static_cast<int>(i);
      else if (t.code == 330 && parts.owner < 0) parts.owner = static_cast<int>(i);
    }
  }
  if (open) {
    if (problem) *problem = "{" + std::string(group.name) + " group without '}'";
    return false;
  }
  current.tags.end = parts.xdata.begin;
  if (named || !current.tags.empty()) parts.subclasses.push_back(current);
  return true;
}

}  // namespace arx::dxf
