// arxSelectionSet: the one way the module selects drawing entities.
//
// An object owns at most one selection set of the host. It builds the host's
// mode string from its options, runs one selection (interactive, with or
// without its own prompts, or inside a window polygon), turns the host's
// result code into one of four statuses, and hands out the selected entities
// as object ids. Destruction frees the held set. Use one object per
// selection, on the stack.
#pragma once

#include <cstdint>
#include <string>

#include "arx/array.h"
#include "arx/dbid.h"
#include "arx/ssget.h"

class arxSelectionSet {
public:
    enum Status : std::int32_t {
        kSelOk = 0,        // the host answered its normal result
        kSelNothing = 1,   // any other answer; an empty set is held
        kSelCancelled = 2, // cancelled; also a new object's and an empty polygon's status
        kSelRejected = 3,  // the host refused the request
    };

    arxSelectionSet();
    ~arxSelectionSet();
    arxSelectionSet(const arxSelectionSet&) = delete;
    arxSelectionSet& operator=(const arxSelectionSet&) = delete;

    // Interactive selection with the host's own prompt. The filter may be null.
    Status userSelect(const resbuf* filter = nullptr);

    // Interactive selection with the caller's prompts; a null or empty prompt
    // becomes "\n请选择对象: " (select) or "\n选择要取消选中的对象: " (remove).
    Status userSelectWithPrompts(const wchar_t* selectPrompt, const wchar_t* removePrompt,
                                 const resbuf* filter = nullptr);

    // The entities lying wholly inside the polygon through the points ("_WP").
    // No points: kSelCancelled, and the host is not called.
    Status windowPolygonSelect(const AcGePoint3dArray& points, const resbuf* filter = nullptr);

    // Appends the ids of the held set's entities in the set's order; names
    // that do not convert are skipped (their status has been printed). A set
    // whose length the host cannot give prints "\n无效选择集." and appends
    // nothing.
    void toObjectIds(AcDbObjectIdArray& ids) const;

    Status lastStatus() const { return static_cast<Status>(m_lastStatus); }
    // The mode string of the last interactive selection.
    const std::wstring& modeString() const { return m_modeString; }

    // Options of the interactive mode string; all off by default except that
    // a single selection may take the last entity.
    void setAllowDuplicates(bool on) { m_duplicatesAllowed = on; }
    void setSelectEverythingInAperture(bool on) { m_everythingInAperture = on; }
    void setSingleSelection(bool on, bool allowLast = true)
    {
        m_singleSelection = on;
        m_singleAllowsLast = allowLast;
    }
    void setRejectLockedLayers(bool on) { m_rejectLockedLayers = on; }
    void setOptionC(bool on) { m_optionC = on; }
    void setOptionP(bool on) { m_optionP = on; }
    // Keywords offered while the callback is set; a null callback removes both.
    void setKeywordCallback(const wchar_t* keywords, SelectionInputCallback callback)
    {
        m_extraKeywords = (callback != nullptr && keywords != nullptr) ? keywords : L"";
        m_keywordCallback = callback;
    }
    void setOtherInputCallback(SelectionInputCallback callback) { m_otherCallback = callback; }

private:
    void release();
    void buildModeString(bool withPrompts);
    void installCallbacks() const;
    const wchar_t* keywordsForHost() const;
    Status translate(int result);

    ads_name m_setName;
    std::int32_t m_lastStatus;
    bool m_duplicatesAllowed;
    bool m_everythingInAperture;
    bool m_singleSelection;
    bool m_singleAllowsLast;
    bool m_rejectLockedLayers;
    bool m_optionC;
    bool m_optionP;
    std::wstring m_modeString;
    std::wstring m_extraKeywords;
    SelectionInputCallback m_keywordCallback;
    SelectionInputCallback m_otherCallback;
};
