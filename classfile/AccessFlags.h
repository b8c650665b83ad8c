// The access and property flags of classes, fields, methods and inner-class rows.
#pragma once

#include <cstdint>

// One bit can mean different things on different kinds of member: 0x0020 is ACC_SUPER on a
// class and ACC_SYNCHRONIZED on a method, 0x0040 ACC_VOLATILE on a field and ACC_BRIDGE on a
// method, 0x0080 ACC_TRANSIENT and ACC_VARARGS.
constexpr uint16_t kAccPublic = 0x0001;
constexpr uint16_t kAccPrivate = 0x0002;
constexpr uint16_t kAccProtected = 0x0004;
constexpr uint16_t kAccStatic = 0x0008;
constexpr uint16_t kAccFinal = 0x0010;
constexpr uint16_t kAccSuper = 0x0020;
constexpr uint16_t kAccSynchronized = 0x0020;
constexpr uint16_t kAccVolatile = 0x0040;
constexpr uint16_t kAccBridge = 0x0040;
constexpr uint16_t kAccTransient = 0x0080;
constexpr uint16_t kAccVarargs = 0x0080;
constexpr uint16_t kAccNative = 0x0100;
constexpr uint16_t kAccInterface = 0x0200;
constexpr uint16_t kAccAbstract = 0x0400;
constexpr uint16_t kAccStrict = 0x0800;
constexpr uint16_t kAccSynthetic = 0x1000;
constexpr uint16_t kAccAnnotation = 0x2000;
constexpr uint16_t kAccEnum = 0x4000;
constexpr uint16_t kAccMandated = 0x8000;

/// The visibility bits: public, private, protected.
constexpr uint16_t kAccVisibility = kAccPublic | kAccPrivate | kAccProtected;
