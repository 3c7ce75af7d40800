// Names of element types as the containers' bounds messages show them.
#pragma once

namespace lk {

class String;

/// Specialise with LK_DECLARE_TYPE_NAME(Type) next to the type.
template <typename T>
struct TypeName {
  static const char* Get() { return "?"; }
};

#define LK_DECLARE_TYPE_NAME(Type, Text)            \
  template <>                                       \
  struct lk::TypeName<Type> {                       \
    static const char* Get() { return Text; }      \
  }

template <>
struct TypeName<String> {
  static const char* Get() { return "String"; }
};
template <>
struct TypeName<int> {
  static const char* Get() { return "int"; }
};
template <>
struct TypeName<bool> {
  static const char* Get() { return "bool"; }
};

}  // namespace lk
