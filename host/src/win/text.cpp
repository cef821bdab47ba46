// DrawTextW's layout: prefixes, lines, word breaks, end ellipses and
// alignment, measured with the font model.
//
// Word breaks fall after spaces and on either side of a full-width
// character (East Asian text breaks between its characters); a word wider
// than the rectangle stays whole and is clipped, or cut with an ellipsis.
// Spaces at the end of a broken line are dropped.
#include "win/gdi.h"

#include "base/textfold.h"
#include "win/font.h"

namespace arx::win {

namespace {

std::wstring stripPrefixes(std::wstring_view text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i; // "&&" is one '&'; "&x" underlines x, which the record leaves out
        else if (text[i] == L'&')
            continue;
        out += text[i];
    }
    return out;
}

bool breaksAround(wchar_t c) { return isFullWidthChar(c); }

std::vector<std::wstring> breakWords(const std::wstring& paragraph, int width, const FontMetrics& m)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    std::size_t i = 0;
    const auto trimmed = [](std::wstring s) {
        while (!s.empty() && s.back() == L' ')
            s.pop_back();
        return s;
    };
    while (i < paragraph.size()) {
        // The next unit: one full-width character, or a run of other
        // characters, with the spaces after it.
        std::size_t end = i;
        if (breaksAround(paragraph[end]))
            ++end;
        else
            while (end < paragraph.size() && paragraph[end] != L' ' && !breaksAround(paragraph[end]))
                ++end;
        while (end < paragraph.size() && paragraph[end] == L' ')
            ++end;
        const std::wstring unit = paragraph.substr(i, end - i);
        const std::wstring candidate = line + unit;
        if (!line.empty() && textWidth(trimmed(candidate), m) > width) {
            lines.push_back(trimmed(line));
            line = unit;
            while (!line.empty() && line.front() == L' ' && line.size() > 1)
                line.erase(0, 1);
        } else {
            line = candidate;
        }
        i = end;
    }
    lines.push_back(trimmed(line));
    return lines;
}

std::wstring withEllipsis(const std::wstring& text, int width, const FontMetrics& m)
{
    if (textWidth(text, m) <= width)
        return text;
    const std::wstring dots = L"...";
    std::wstring cut = text;
    while (!cut.empty() && textWidth(cut, m) + textWidth(dots, m) > width)
        cut.pop_back();
    return cut + dots;
}

} // namespace

std::vector<TextLine> layoutText(const FontSpec& font, std::wstring_view text, const RECT& rect, UINT format)
{
    const FontMetrics m = fontMetrics(font.height, font.weight);
    const std::wstring plain = (format & DT_NOPREFIX) ? std::wstring(text) : stripPrefixes(text);
    const int width = rect.right - rect.left;
    std::vector<std::wstring> lines;
    if (plain.empty())
        return {};
    if (format & DT_SINGLELINE) {
        lines.push_back(plain);
    } else {
        std::size_t start = 0;
        while (start <= plain.size()) {
            std::size_t end = plain.find(L'\n', start);
            if (end == std::wstring::npos)
                end = plain.size();
            std::wstring paragraph = plain.substr(start, end - start);
            if (!paragraph.empty() && paragraph.back() == L'\r')
                paragraph.pop_back();
            if (format & DT_WORDBREAK)
                for (std::wstring& l : breakWords(paragraph, width, m))
                    lines.push_back(std::move(l));
            else
                lines.push_back(paragraph);
            if (end == plain.size())
                break;
            start = end + 1;
        }
    }
    std::vector<TextLine> out;
    int y = rect.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect.top + (rect.bottom - rect.top - m.height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect.bottom - m.height;
    for (std::wstring& l : lines) {
        if (format & DT_END_ELLIPSIS)
            l = withEllipsis(l, width, m);
        const int w = textWidth(l, m);
        int x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - w;
        out.push_back({std::move(l), {x, y, x + w, y + m.height}});
        y += m.height;
    }
    return out;
}

} // namespace arx::win
