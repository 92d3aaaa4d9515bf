// The object model runtime as class libraries call it: ids of names,
// classes built from static class information, parent method resolution,
// and the trace print. Values of the constants are the host's own; the names
// follow the platform.
//
// Every class is also an object: the instance of its metaclass. A method is
// known by its token, the id of its qualified name ("WPObject::wpOpen"); the
// class that introduces a method publishes the token in its class data
// record. A class's method table maps tokens to procedures: the parent's
// table with the class's overrides in place.
//
// Building a class (omBuildClass) takes the static class information of
// layout version 4 below. The runtime builds classes that override methods
// of their parent; it does not build classes that introduce methods or
// instance data of their own (those come from the host: the desktop's
// classes, platform/wpobject.h). A class is built once: building it again
// answers the class built the first time.
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t LONG;

// An id of a name: equal names (compared with case) give equal ids, within
// one machine. 0 is no id.
typedef ULONG omId;
// A method's token: the id of its qualified name.
typedef omId omMToken;
// A method's procedure, cast to the method's own type before the call.
typedef void (*omMethodProc)(void);

typedef struct omObjectStruct omObject;
typedef struct omClassStruct omClass;
// The method tables of a class's parents, for parent calls.
typedef struct omMethodTabsStruct* omMethodTabs;

// The class data record a class library exports: the class object, filled
// when the class is built (then the tokens of the methods the class
// introduces, for classes that introduce some).
typedef struct {
  omClass* classObject;
} omClassDataStructure;

// The auxiliary class data record: the parents' method tables, filled when
// the class is built.
typedef struct {
  omMethodTabs parentMtab;
} omCClassDataStructure;

// An override: the id of the qualified method name and the procedure.
typedef struct {
  omId methodId;
  omMethodProc method;
} omOverrideMethod;

enum { OM_STATIC_CLASS_INFO_LAYOUT = 4 };

// Static class information, layout version 4.
typedef struct {
  ULONG layoutVersion;       // OM_STATIC_CLASS_INFO_LAYOUT
  ULONG numStaticMethods;    // methods the class introduces: must be 0
  ULONG numStaticOverrides;  // entries of overrides
  ULONG numNonInternalData;  // must be 0
  ULONG numProcMethods;      // must be 0
  ULONG numVarargsFuncs;     // must be 0
  ULONG majorVersion;
  ULONG minorVersion;
  ULONG instanceDataSize;  // must be 0
  ULONG maxMethods;
  ULONG numParents;         // must be 1
  omId classId;             // the class's name
  omId explicitMetaId;      // the metaclass's name, or 0
  LONG implicitParentMeta;  // with no explicit metaclass: TRUE, the parent's metaclass serves
  const omId* parents;      // numParents ids of the parents' names
  omClassDataStructure* cds;
  omCClassDataStructure* ccds;
  const void* staticMethods;  // none
  const omOverrideMethod* overrides;
} omStaticClassInfo;

// The id of a name. 0 for no name or an empty one.
omId omIdFromString(PCSZ name);
// The name of an id; NULL for an id this machine never gave.
PCSZ omStringFromId(omId id);

// Builds a class from its static class information and answers the class
// object, or NULL when the information is refused (the reason goes to the
// log, source "classes"). The parents and the metaclass must be built
// already; every override must name a method the parent has. majorVersion
// and minorVersion are what the caller needs: the major version must equal
// the class's and the minor version must not exceed it (0, 0: any). On
// success the class data records are filled.
omClass* omBuildClass(ULONG inheritVars, omStaticClassInfo* info, ULONG majorVersion,
                      ULONG minorVersion);

// The procedure of the method token in the method table of the class's
// parent number parentNum (from 1), given the parents' method tables of the
// class's auxiliary class data. NULL for a parent or a method that is not
// there.
omMethodProc omParentNumResolve(omMethodTabs parentMtab, ULONG parentNum, omMToken token);

// The procedure of a method for an object: in its class's method table.
// NULL for something that is not an object, or a method it lacks.
omMethodProc omResolve(omObject* object, omMToken token);

// Classes and objects.
omClass* omGetClass(omObject* object);
PCSZ omGetClassName(omClass* cls);
omClass* omGetParent(omClass* cls);
// TRUE when cls is ancestor or descends from it.
BOOL32 omDescendsFrom(omClass* cls, omClass* ancestor);
BOOL32 omGetVersion(omClass* cls, ULONG* majorVersion, ULONG* minorVersion);
// The class of that name, or NULL when it is not built.
omClass* omFindClass(omId classId);

// The trace level: class libraries print trace lines while it is above 0.
LONG omTraceLevel(void);
// Prints through the runtime's print routine: each call's text goes to the
// log as it is (source "om"). Answers the characters printed.
int omPrintf(PCSZ format, ...) __attribute__((format(printf, 1, 2)));

#ifdef __cplusplus
}
#endif
