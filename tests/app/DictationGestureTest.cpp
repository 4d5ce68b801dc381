// The Super+Shift dictation gesture as a state machine over modifier changes.
#include <DictationGesture.h>

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

namespace {

constexpr Qt::KeyboardModifiers kNone{};
constexpr Qt::KeyboardModifiers kSuper{Qt::MetaModifier};
constexpr Qt::KeyboardModifiers kShift{Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kSuperShift{Qt::MetaModifier | Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kCtrl{Qt::ControlModifier};

struct Harness {
    bool enabled = true;
    QStringList calls;
    DictationGesture gesture{[this] { return enabled; }, [this] { calls << "start"; },
                             [this] { calls << "finish"; }};

    void feed(const std::vector<Qt::KeyboardModifiers>& changes) {
        for (const Qt::KeyboardModifiers modifiers : changes) {
            gesture.modifiersChanged(modifiers);
        }
    }
};

TEST(DictationGestureTest, sequences) {
    struct Case {
        const char* name;
        std::vector<Qt::KeyboardModifiers> changes;
        QStringList calls;
        bool heldAfter;
    };
    const Case cases[] = {
        {"super then shift starts one", {kSuper, kSuperShift}, {"start"}, true},
        {"shift then super starts one", {kShift, kSuperShift}, {"start"}, true},
        {"repeated matching changes start nothing more", {kSuperShift, kSuperShift, kSuperShift},
         {"start"}, true},
        {"releasing shift ends it", {kSuperShift, kSuper}, {"start", "finish"}, false},
        {"releasing both ends it once", {kSuperShift, kSuper, kNone}, {"start", "finish"}, false},
        {"adding control ends it", {kSuperShift, kSuperShift | kCtrl}, {"start", "finish"},
         false},
        {"adding alt ends it", {kSuperShift, kSuperShift | Qt::AltModifier},
         {"start", "finish"}, false},
        {"control already down: nothing", {kCtrl, kCtrl | kSuper, kCtrl | kSuperShift}, {},
         false},
        {"caps lock and keypad do not count",
         {kSuperShift | Qt::KeypadModifier}, {"start"}, true},
        {"two gestures in a row",
         {kSuperShift, kSuper, kSuperShift, kNone}, {"start", "finish", "start", "finish"},
         false},
        {"other changes alone do nothing", {kShift, kNone, kSuper, kCtrl}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.feed(c.changes);
        EXPECT_EQ(h.calls, c.calls);
        EXPECT_EQ(h.gesture.isHeld(), c.heldAfter);
    }
}

TEST(DictationGestureTest, settingOffIgnoresEverythingReleasesIncluded) {
    Harness h;
    h.enabled = false;
    h.feed({kSuperShift, kNone});
    EXPECT_TRUE(h.calls.isEmpty());

    // Switched off while held: the release is ignored and the gesture stays held until a
    // change arrives with the setting on again.
    h.enabled = true;
    h.feed({kSuperShift});
    h.enabled = false;
    h.feed({kNone});
    EXPECT_TRUE(h.gesture.isHeld());
    h.enabled = true;
    h.feed({kShift});
    EXPECT_EQ(h.calls, (QStringList{"start", "finish"}));
    EXPECT_FALSE(h.gesture.isHeld());
}

}  // namespace
