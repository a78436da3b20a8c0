// The Windows headers the adapter uses, included before any port header.
// Several port functions share their names with the system's A/W macros
// (OpenPrinter, GetPrinterData, CreateMailslot ...); the macros are undone
// here and the adapter calls the wide functions by their full names.
#pragma once

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>
#include <psapi.h>
#include <shlobj.h>
#include <winspool.h>
// clang-format on

#undef OpenPrinter
#undef GetPrinter
#undef SetPrinter
#undef GetPrinterData
#undef SetPrinterData
#undef DeletePrinterData
#undef GetJob
#undef SetJob
#undef AddPrinter
#undef DeletePrinter
#undef CreateMailslot
#undef GetPrinterDriver
