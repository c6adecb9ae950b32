// Quillomat - rolling capture plug-in
// Copyright (C) 2026 Tervalen Audio. Licensed under the GPL, version 3 or later.
//
// A home folder (and, if asked, a temporary folder) of the program's own for its lifetime, so
// the plug-in's preferences file, history and exports never touch the user's.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace quillomat::support
{

class PrivateHome
{
public:
    enum class Temporary { shared, own };

    explicit PrivateHome (Temporary temporary = Temporary::shared)
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/quillomat-XXXXXX";

        if (mkdtemp (pattern.data()) == nullptr)
            std::abort();

        root = pattern;
        std::filesystem::create_directories (root / "home");
        setenv ("HOME", (root / "home").c_str(), 1);

        // The configuration and data folders follow the home unless named apart.
        setenv ("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (root / "home" / ".local" / "share").c_str(), 1);

        if (temporary == Temporary::own)
        {
            std::filesystem::create_directories (root / "tmp");
            setenv ("TMPDIR", (root / "tmp").c_str(), 1);
        }
    }

    ~PrivateHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

private:
    std::filesystem::path root;
};

} // namespace quillomat::support
