// The C++ runtime reports misuse of its containers (a length past the limit, a
// position out of range) and failed allocations through these functions. Its
// own versions build std::logic_error and its kin, which carry a second,
// copy-on-write string implementation into the program: about 40 KiB of the
// installer's overhead. These throw small exceptions instead; a caller that
// catches std::exception catches them as before, and std::bad_alloc stays
// std::bad_alloc. The terminate handler at the end is replaced for the same
// reason.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

namespace winlib {

class RuntimeFault : public std::exception {
public:
    explicit RuntimeFault(const char* what) : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

}  // namespace winlib

namespace std {

void __throw_bad_exception() { throw std::bad_exception(); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_logic_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_domain_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_invalid_argument(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_length_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_out_of_range(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw winlib::RuntimeFault(format); }
void __throw_runtime_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_range_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_overflow_error(const char* what) { throw winlib::RuntimeFault(what); }
void __throw_underflow_error(const char* what) { throw winlib::RuntimeFault(what); }

}  // namespace std

// An exception that nothing catches ends the program at once. Defining the
// handler here keeps the runtime's name demangler (its default handler prints
// the exception's type) out of the installer.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
