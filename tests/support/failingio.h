// File operations for fault injection: the real ones, failing the nth call
// (from 0) with a chosen errno, and noting the names a replacement makes.
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/replacefile.h"

namespace arx::test {

class FailingIo : public arx::FileReplaceIo {
public:
    FailingIo(int failAt, int error) : m_failAt(failAt), m_error(error) {}
    // How many operations were asked for, failed or not.
    int calls = 0;
    // Every new file asked for, in order.
    std::vector<std::filesystem::path> made;

    bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) override
    {
        made.push_back(path);
        if (fail()) {
            // A full disk leaves a partly written file behind.
            std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
            errno = m_error;
            return false;
        }
        return FileReplaceIo::writeNewFile(path, bytes);
    }
    bool copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        made.push_back(to);
        return !fail() && FileReplaceIo::copyToNewFile(from, to);
    }
    bool renameFile(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        return !fail() && FileReplaceIo::renameFile(from, to);
    }
    bool syncFolderOf(const std::filesystem::path& path) override
    {
        return !fail() && FileReplaceIo::syncFolderOf(path);
    }
    bool keepAttributes(const std::filesystem::path& path, const struct stat& like) override
    {
        return !fail() && FileReplaceIo::keepAttributes(path, like);
    }
    bool readFile(const std::filesystem::path& path, std::string& bytes) override
    {
        return !fail() && FileReplaceIo::readFile(path, bytes);
    }
    bool writeInPlace(const std::filesystem::path& path, std::string_view bytes) override
    {
        if (fail()) {
            // Cut short part way, over what was there.
            (void)FileReplaceIo::writeInPlace(path, bytes.substr(0, bytes.size() / 2));
            errno = m_error;
            return false;
        }
        return FileReplaceIo::writeInPlace(path, bytes);
    }

private:
    bool fail()
    {
        if (calls++ != m_failAt)
            return false;
        errno = m_error;
        return true;
    }
    int m_failAt;
    int m_error;
};

} // namespace arx::test
