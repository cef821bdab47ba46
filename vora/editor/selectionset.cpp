// arxSelectionSet: mode string, result translation, id conversion.
#include "selectionset.h"

#include "arx/editor.h"
#include "editor/entityutil.h"

arxSelectionSet::arxSelectionSet()
    : m_lastStatus(kSelCancelled), m_duplicatesAllowed(false), m_everythingInAperture(false), m_singleSelection(false),
      m_singleAllowsLast(true), m_rejectLockedLayers(false), m_optionC(false), m_optionP(false),
      m_keywordCallback(nullptr), m_otherCallback(nullptr)
{
    m_setName[0] = 0;
    m_setName[1] = 0;
}

arxSelectionSet::~arxSelectionSet() { release(); }

void arxSelectionSet::release()
{
    if (m_setName[0] != 0 || m_setName[1] != 0) {
        acedSSFree(m_setName);
        m_setName[0] = 0;
        m_setName[1] = 0;
    }
}

void arxSelectionSet::buildModeString(bool withPrompts)
{
    m_modeString = L"_";
    if (m_singleSelection) {
        if (m_singleAllowsLast)
            m_modeString += L"+L";
        m_modeString += L"+.:S";
    }
    if (withPrompts)
        m_modeString += L":$";
    if (m_duplicatesAllowed)
        m_modeString += L":D";
    if (m_everythingInAperture)
        m_modeString += L":E";
    if (m_rejectLockedLayers)
        m_modeString += L":L";
    if (m_optionC)
        m_modeString += L":C";
    if (m_optionP)
        m_modeString += L":P";
    if (m_keywordCallback != nullptr)
        m_modeString += L":K";
    if (m_otherCallback != nullptr)
        m_modeString += L":?";
}

void arxSelectionSet::installCallbacks() const
{
    if (m_keywordCallback != nullptr)
        acedSSSetKwordCallbackPtr(m_keywordCallback);
    if (m_otherCallback != nullptr)
        acedSSSetOtherCallbackPtr(m_otherCallback);
}

const wchar_t* arxSelectionSet::keywordsForHost() const
{
    return m_keywordCallback != nullptr ? m_extraKeywords.c_str() : nullptr;
}

arxSelectionSet::Status arxSelectionSet::translate(int result)
{
    Status status;
    if (result == RTNORM) {
        status = kSelOk;
    } else if (result == RTCAN) {
        status = kSelCancelled;
    } else if (result == RTREJ) {
        status = kSelRejected;
    } else {
        release();
        acedSSAdd(nullptr, nullptr, m_setName);
        status = kSelNothing;
    }
    m_lastStatus = status;
    return status;
}

arxSelectionSet::Status arxSelectionSet::userSelect(const resbuf* filter)
{
    release();
    buildModeString(false);
    installCallbacks();
    int result = acedSSGet(m_modeString.c_str(), nullptr, keywordsForHost(), filter, m_setName);
    return translate(result);
}

arxSelectionSet::Status arxSelectionSet::userSelectWithPrompts(const wchar_t* selectPrompt, const wchar_t* removePrompt,
                                                               const resbuf* filter)
{
    release();
    const wchar_t* prompts[2] = {
        (selectPrompt != nullptr && selectPrompt[0] != L'\0') ? selectPrompt : L"\n请选择对象: ",
        (removePrompt != nullptr && removePrompt[0] != L'\0') ? removePrompt : L"\n选择要取消选中的对象: ",
    };
    installCallbacks();
    buildModeString(true);
    int result = acedSSGet(m_modeString.c_str(), prompts, keywordsForHost(), filter, m_setName);
    return translate(result);
}

arxSelectionSet::Status arxSelectionSet::windowPolygonSelect(const AcGePoint3dArray& points, const resbuf* filter)
{
    release();
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int i = 0; i < points.length(); ++i) {
        resbuf* rb = acutNewRb(RT3DPOINT);
        if (rb == nullptr) {
            acutRelRb(head);
            head = nullptr;
            break;
        }
        rb->resval.rpoint[0] = points[i].x;
        rb->resval.rpoint[1] = points[i].y;
        rb->resval.rpoint[2] = points[i].z;
        if (tail == nullptr) {
            head = rb;
        } else {
            tail->rbnext = rb;
        }
        tail = rb;
    }
    if (head == nullptr) {
        m_lastStatus = kSelCancelled;
        return kSelCancelled;
    }
    int result = acedSSGet(L"_WP", head, nullptr, filter, m_setName);
    acutRelRb(head);
    return translate(result);
}

void arxSelectionSet::toObjectIds(AcDbObjectIdArray& ids) const
{
    std::int32_t length = 0;
    if (acedSSLength(m_setName, &length) != RTNORM) {
        acutPrintf(L"\n无效选择集.");
        return;
    }
    ids.setPhysicalLength(ids.length() + length);
    for (std::int32_t i = 0; i < length; ++i) {
        ads_name entity = {0, 0};
        if (acedSSName(m_setName, i, entity) != RTNORM)
            continue;
        AcDbObjectId id;
        if (entityNameToId(entity, id) == Acad::eOk)
            ids.append(id);
    }
}
