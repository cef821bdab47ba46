// Opening drawing files as documents and saving documents to files.
#include "editor/editorsys.h"

#include "arx/database.h"
#include "base/tr.h"
#include "base/utf8.h"
#include "db/access.h"

#include "dxf/dxf.h"

namespace arx::editor {

Acad::ErrorStatus openDrawing(const std::wstring& path, std::wstring& why)
{
    DxfReadResult read = readDxfFile(std::filesystem::path(arx::toUtf8(path)));
    if (read.database == nullptr) {
        why = read.errorText.empty() ? std::wstring(acadErrorStatusText(read.status)) : read.errorText;
        return read.status == Acad::eOk ? Acad::eFileAccessErr : read.status;
    }
    for (const arx::DxfReadWarning& w : read.warnings)
        print(L"\n" + w.text);
    AcApDocument* doc = addDocument(std::move(read.database), path);
    print(L"\n" + arx::tr(L"Opened %1.", {doc->docTitle()}) + L"\n");
    return Acad::eOk;
}

Acad::ErrorStatus saveDrawing(AcApDocument* doc, const std::wstring& path, std::wstring& why)
{
    if (doc == nullptr) {
        why = L"no drawing is open";
        return Acad::eNoDocument;
    }
    const std::wstring target = path.empty() ? std::wstring(doc->fileName()) : path;
    if (target.empty()) {
        why = L"the drawing has no file yet; use saveas";
        return Acad::eInvalidInput;
    }
    std::wstring error;
    const Acad::ErrorStatus es = saveDxfFile(doc->database(), std::filesystem::path(arx::toUtf8(target)), &error);
    if (es != Acad::eOk) {
        why = error.empty() ? std::wstring(acadErrorStatusText(es)) : error;
        return es;
    }
    arx::db::DatabaseAccess::setSaved(*doc->database());
    setDocumentPath(doc, target);
    print(L"\n" + arx::tr(L"Saved %1.", {doc->docTitle()}) + L"\n");
    if (!error.empty())
        print(arx::tr(L"Warning: %1", {error}) + L"\n"); // saved, but no backup was kept
    return Acad::eOk;
}

} // namespace arx::editor
