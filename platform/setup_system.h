// What a program that installs and removes itself asks of the system: its
// own path, a copy of itself started with a switch, deletion of a running
// file, the rights and restart checks, whether a file is in use, and
// questions and notices to the person.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktr::port {

// The full path of the running program; empty when it cannot be found.
std::u16string RunningProgramPath();

// Starts `program` with the command line "\"PROGRAM\" SWITCH", in the
// program's own folder, with this process's handles inherited (on this
// machine: standard input and output). Returns once it has started.
bool StartProgramWithSwitch(std::u16string_view program, std::string_view switchText);

// Removes `file` when that is possible: at the next restart on Windows (a
// running program cannot be deleted there), at once on this machine.
bool DeleteAtRestart(std::u16string_view file);

// Whether this user may change the machine's installed programs.
bool HasAdministratorRights();

// The files the system will rename or delete at the next restart; nullopt
// when that list cannot be read.
std::optional<std::vector<std::u16string>> PendingRestartRenames();

// Whether another process holds `file` open (it cannot be opened for
// exclusive reading). On this machine: it is locked, or a running program
// is that file or holds it open.
bool FileInUse(std::u16string_view file);

// A running process that has `file` as its program or holds it open: its
// id, its program's file name and its arguments; nullopt when none is
// found (always on Windows, where this is not asked of the system).
struct ProcessHoldingFile {
    std::uint32_t processId = 0;
    std::u16string program;
    std::vector<std::string> arguments;
};
std::optional<ProcessHoldingFile> FindFileUser(std::u16string_view file);

// A message box with the style bits of platform/message_box.h; returns the
// button chosen (kChoseYes, kChoseNo, kChoseOk). On this machine the text
// goes to standard output and a Yes/No question reads a "y" or "n" line
// from standard input (end of input is No).
std::int32_t AskPerson(std::u16string_view text, std::u16string_view caption, std::uint32_t style);

} // namespace ktr::port
