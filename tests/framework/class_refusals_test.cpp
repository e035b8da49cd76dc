// Two classes under one key: the registry's record of refused registrations,
// and classes that are reached through their record only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CObject.h"

namespace {

using namespace zozodi;

// Registered in this order under one key: the second is refused.
class CFirstProbe : public virtual CObject {
    ZOZODI_CLASS(CFirstProbe)
};
class CSecondProbe : public virtual CObject {
    ZOZODI_CLASS(CSecondProbe)
};

// Each shares its key with a registered class; the first is made before its
// named twin, the second after it.
class CEarlyRecordOnlyProbe : public virtual CObject {
    ZOZODI_CLASS(CEarlyRecordOnlyProbe)
};
class CEarlyNamedProbe : public virtual CObject {
    ZOZODI_CLASS(CEarlyNamedProbe)
};
class CLateNamedProbe : public virtual CObject {
    ZOZODI_CLASS(CLateNamedProbe)
};
class CLateRecordOnlyProbe : public virtual CObject {
    ZOZODI_CLASS(CLateRecordOnlyProbe)
};

constexpr const char* refusedKey = "zozodi.test.refusals.probe";
constexpr const char* earlyKey = "zozodi.test.refusals.early";
constexpr const char* lateKey = "zozodi.test.refusals.late";

}  // namespace

ZOZODI_REGISTER_CLASS(CFirstProbe, CObject, "zozodi.test.refusals.probe")
ZOZODI_REGISTER_CLASS(CSecondProbe, CObject, "zozodi.test.refusals.probe")

ZOZODI_REGISTER_CLASS_RECORD_ONLY(CEarlyRecordOnlyProbe, CObject, "zozodi.test.refusals.early")
[[maybe_unused]] static const zozodi::CClassInfo& s_earlyRecordOnly = CEarlyRecordOnlyProbe::classInfo();
ZOZODI_REGISTER_CLASS(CEarlyNamedProbe, CObject, "zozodi.test.refusals.early")

ZOZODI_REGISTER_CLASS(CLateNamedProbe, CObject, "zozodi.test.refusals.late")
ZOZODI_REGISTER_CLASS_RECORD_ONLY(CLateRecordOnlyProbe, CObject, "zozodi.test.refusals.late")
[[maybe_unused]] static const zozodi::CClassInfo& s_lateRecordOnly = CLateRecordOnlyProbe::classInfo();

namespace {

CObject* noFactory() { return nullptr; }

bool isRefused(const CClassInfo* record) {
    const std::vector<const CClassInfo*> refused = refused_class_records();
    return std::find(refused.begin(), refused.end(), record) != refused.end();
}

// The log lines about refusals of the key.
std::vector<std::string> refusalLines(const navtest::LogCapture& log, const char* key) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines())
        if (line.find("CClassRegistry") != std::string::npos && line.find(std::string(" ") + key + " ") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST(ClassRefusals, ASecondClassUnderATakenKeyIsRecordedAndLoggedAndChangesNothing) {
    const CClassInfo* first = &CFirstProbe::classInfo();
    const CClassInfo* second = &CSecondProbe::classInfo();
    EXPECT_EQ(findClass(refusedKey), first);
    EXPECT_TRUE(isRefused(second));
    EXPECT_FALSE(isRefused(first));
    CRefPtr<CObject> built(BuildByName(refusedKey));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->getClass(), first);
    // The refused class still works through its record.
    CRefPtr<CObject> direct(second->createInstance());
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->getClass(), second);

    // Refused before main, it is logged once the program's log is set up...
    {
        navtest::LogCapture log;
        log_refused_class_records();
        const std::vector<std::string> lines = refusalLines(log, refusedKey);
        ASSERT_EQ(lines.size(), 1u);
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(second));
        EXPECT_NE(lines[0].find(address), std::string::npos) << lines[0];
    }
    // ... and from then on a refusal is logged when it happens.
    navtest::LogCapture log;
    const CClassInfo* gone = nullptr;
    {
        CClassInfo third(refusedKey, noFactory, nullptr, &CObject::classInfo());
        gone = &third;
        EXPECT_EQ(refusalLines(log, refusedKey).size(), 1u);
        EXPECT_TRUE(isRefused(&third));
        EXPECT_EQ(findClass(refusedKey), first);
    }
    // A refused record that goes leaves the record of refusals and takes nothing with it.
    EXPECT_FALSE(isRefused(gone));
    EXPECT_TRUE(isRefused(second));
    EXPECT_EQ(findClass(refusedKey), first);
}

TEST(ClassRefusals, ARecordOnlyClassIsReachedThroughItsRecordAndNeverByName) {
    struct Case {
        const char* key;
        const CClassInfo* named;
        const CClassInfo* recordOnly;
        CObject* (*make)();
    };
    const Case cases[] = {
        {earlyKey, &CEarlyNamedProbe::classInfo(), &CEarlyRecordOnlyProbe::classInfo(),
         [] { return static_cast<CObject*>(new CEarlyRecordOnlyProbe); }},
        {lateKey, &CLateNamedProbe::classInfo(), &CLateRecordOnlyProbe::classInfo(),
         [] { return static_cast<CObject*>(new CLateRecordOnlyProbe); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(findClass(c.key), c.named);
        EXPECT_TRUE(c.recordOnly->isRecordOnly());
        EXPECT_FALSE(c.named->isRecordOnly());
        // Not a refusal: it never asked for the name.
        EXPECT_FALSE(isRefused(c.recordOnly));
        EXPECT_FALSE(isRefused(c.named));
        EXPECT_STREQ(c.recordOnly->name, c.key);
        EXPECT_TRUE(isDerivedFrom(c.recordOnly, &CObject::classInfo()));
        EXPECT_FALSE(isDerivedFrom(c.recordOnly, c.named));

        CRefPtr<CObject> byName(BuildByName(c.key));
        ASSERT_TRUE(byName);
        EXPECT_EQ(byName->getClass(), c.named);
        EXPECT_EQ(byName->queryClass(c.recordOnly), nullptr);

        CRefPtr<CObject> direct(c.make());
        EXPECT_EQ(direct->getClass(), c.recordOnly);
        EXPECT_TRUE(isKindOf(direct.get(), c.recordOnly));
        EXPECT_TRUE(isKindOf(direct.get(), &CObject::classInfo()));
        EXPECT_FALSE(isKindOf(direct.get(), c.named));
        CRefPtr<CObject> fromRecord(c.recordOnly->createInstance());
        ASSERT_TRUE(fromRecord);
        EXPECT_EQ(fromRecord->getClass(), c.recordOnly);
    }

    // A record-only record made and dropped at run time leaves the name alone.
    {
        CClassInfo passing(lateKey, noFactory, nullptr, &CObject::classInfo(),
                           CClassInfo::Registration::recordOnly);
        EXPECT_FALSE(isRefused(&passing));
    }
    EXPECT_EQ(findClass(lateKey), &CLateNamedProbe::classInfo());
    {
        CClassInfo alone("zozodi.test.refusals.alone", noFactory, nullptr, nullptr,
                         CClassInfo::Registration::recordOnly);
        EXPECT_EQ(findClass("zozodi.test.refusals.alone"), nullptr);
    }
}

}  // namespace
