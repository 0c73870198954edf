// The edition's values the main program reads from the registry stand-in: built-in passwords and the upgrade program.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Each is a value of the edition's key (HKEY_LOCAL_MACHINE\SOFTWARE\<edition>)
// in the registry stand-in, never of "config.ini", so a user's configuration
// cannot change them; a missing value gives the built-in default. None of
// them is ever logged.

// "DefaultAdminPassword": the administrator's password while "config.ini"
// stores none (default "pelbrink").
QString defaultAdminPassword();

// "AdminPasswordIterations": PBKDF2 rounds of new administrator credentials
// (default 600000; a value of 0 or above 10,000,000 gives the default).
uint32_t adminPasswordIterations();

// "UpgradeProgram": the upgrade program the launcher starts (default
// "KxUpgradeApp" in the program's folder).
QString upgradeProgram();

// The program's own folder, ending in "/".
QString programFolder();
