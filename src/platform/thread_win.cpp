// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/thread.h"

#include <QString>

#include <cerrno>
#include <string>
#include <system_error>

#include <process.h>
#include <windows.h>

namespace platform {

struct TThread::TEntry
{
    // The __stdcall signature returning unsigned is the one _beginthreadex requires.
    static unsigned __stdcall Run(void* AThread)
    {
        static_cast<TThread*>(AThread)->Execute();
        return 0;
    }
};

// With a nonzero size, the flag makes it the reserved stack size rather than the committed size; 0
// takes the executable's default.
void TThread::CreateNative()
{
    // The CRT's own start, so that the C runtime is set up for the thread.
    const std::uintptr_t handle = ::_beginthreadex(nullptr, static_cast<unsigned>(FStackSize), &TEntry::Run, this,
                                                   FStackSize > 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
    // _beginthreadex returns 0 on failure and sets errno, which is passed on in the exception.
    if (handle == 0)
        throw std::system_error(errno, std::generic_category(), "_beginthreadex");
    FHandle = handle;
}

void TThread::JoinNative()
{
    // Waits and then closes the handle. FHandle keeps its old value, but WaitFor clears FJoinable,
    // so the handle is not used again.
    const auto handle = reinterpret_cast<HANDLE>(FHandle);
    ::WaitForSingleObject(handle, INFINITE);
    ::CloseHandle(handle);
}

bool BindCurrentThreadToProcessor(unsigned AIndex)
{
    // A mask has one bit per processor in a DWORD_PTR (64 on 64-bit builds); larger indexes are
    // refused without a system call.
    if (AIndex >= sizeof(DWORD_PTR) * 8)
        return false;
    // SetThreadAffinityMask returns the previous mask, or 0 on failure.
    return ::SetThreadAffinityMask(::GetCurrentThread(), DWORD_PTR(1) << AIndex) != 0;
}

void NameCurrentThread(const char* AName)
{
    // SetThreadDescription appeared in Windows 10 1607: looked up, not linked.
    using TSetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Looked up once per process; when kernel32 has no such function the pointer is null and
    // naming is skipped.
    static const auto setDescription = reinterpret_cast<TSetDescription>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!setDescription)
        return;
    // Each byte becomes one character. Unlike the POSIX version, the name is not cut to 15
    // characters.
    const std::wstring name = QString::fromLatin1(AName).toStdWString();
    setDescription(::GetCurrentThread(), name.c_str());
}

} // namespace platform
