/*
 * Exercises a window that pairs a slider with an LCD display, from its freshly built form through
 * to closing. Each test builds its own widget, moves the child slider directly and reads the
 * result back through GetValue, the display or a QSignalSpy. The display shows the raw slider
 * position, while GetValue and the signal carry that position scaled by the span of the range.
 */
#include <QSignalSpy>
#include <QTest>

#include "valueChanger.h"
#include "viewerFixtures.h"

namespace zrn_test
{
namespace
{

class ValueChangerTest : public ViewerTest
{
};

TEST_F(ValueChangerTest, FormBuildsTheNamedWidgetsHidden)
{
    CQValueChanger changer(0, 1);
    EXPECT_FALSE(changer.isVisible());
    EXPECT_EQ(changer.parentWidget(), nullptr);
    EXPECT_EQ(changer.objectName(), "QValueChanger");
    EXPECT_EQ(changer.windowTitle(), "Value Changer");
    EXPECT_EQ(changer.size(), QSize(300, 41));
    EXPECT_EQ(changer.minimumSize(), QSize(300, 0));
    EXPECT_EQ(changer.maximumSize(), QSize(400, 200));
    EXPECT_TRUE(changer.toolTip().isEmpty());

    ASSERT_EQ(changer.horizontalLayout->count(), 2);
    EXPECT_EQ(changer.horizontalLayout->itemAt(0)->widget(), changer.lcdNumber);
    EXPECT_EQ(changer.horizontalLayout->itemAt(1)->widget(), changer.horizontalSlider);
    EXPECT_EQ(changer.lcdNumber->objectName(), "lcdNumber");
    EXPECT_EQ(changer.horizontalSlider->objectName(), "horizontalSlider");

    QSlider* slider = changer.horizontalSlider;
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 1000);
    EXPECT_EQ(slider->singleStep(), 10);
    EXPECT_EQ(slider->value(), 200);
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    EXPECT_TRUE(slider->hasMouseTracking());
    EXPECT_EQ(slider->minimumSize(), QSize(150, 0));
    EXPECT_DOUBLE_EQ(changer.lcdNumber->value(), 200.0);
}

TEST_F(ValueChangerTest, ValueIsTheSpanScaledBySliderPosition)
{
    struct Case
    {
        float min, max;
        int position;
        float value;
    };
    // For 0 to 1 at position 150 the value is (1 - 0) x 150 x 0.001 = 0.15. The last row repeats
    // the rounding steps, a float product scaled as a double and narrowed again, because the
    // comparison below is exact.
    const Case cases[] = {
        {0, 1, 200, 0.2f}, {0, 1, 150, 0.15f}, {0, 1, 1000, 1.0f}, {0, 1, 0, 0.0f},
        {2, 3, 500, 0.5f},  // the lower end is not added
        {0, 10, 333, static_cast<float>(static_cast<double>(10.0f * 333.0f) * 0.001)},
    };
    for (const Case& c : cases)
    {
        CQValueChanger changer(c.min, c.max);
        changer.horizontalSlider->setValue(c.position);
        EXPECT_EQ(changer.GetValue(), c.value) << c.min << ".." << c.max << " at " << c.position;
    }
}

TEST_F(ValueChangerTest, EveryPositionChangeUpdatesTheDisplayAndAnnouncesTheValue)
{
    CQValueChanger changer(0, 1);
    QSignalSpy spy(&changer, &CQValueChanger::ValueChanged);

    // The form starts at 200, so this is a real change; takeFirst then empties the spy for the
    // next count.
    changer.horizontalSlider->setValue(1000);
    EXPECT_DOUBLE_EQ(changer.lcdNumber->value(), 1000.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toFloat(), 1.0f);

    changer.horizontalSlider->setValue(1000);  // same position: no announcement
    EXPECT_EQ(spy.count(), 0);

    // One single step is 10 positions: 1000 drops to 990, announced as 0.99.
    changer.horizontalSlider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(spy.takeFirst().at(0).toFloat(), 0.99f, 1e-6);
    EXPECT_DOUBLE_EQ(changer.lcdNumber->value(), 990.0);
}

TEST_F(ValueChangerTest, RangeSettersOnlyStoreTheEnds)
{
    CQValueChanger changer(0, 1);
    QSignalSpy spy(&changer, &CQValueChanger::ValueChanged);
    changer.SetMax(3.0f);
    changer.SetMin(1.0f);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FLOAT_EQ(changer.GetValue(), 0.4f);  // (3 - 1) x 200 x 0.001
}

TEST_F(ValueChangerTest, ClosingTheWindowOnlyHidesIt)
{
    // The QPointer turns null if the widget is destroyed, which tells a hidden window from a
    // deleted one.
    QPointer<CQValueChanger> changer = new CQValueChanger(0, 1);
    changer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(changer));
    changer->close();
    // Running the event loop lets a deferred deletion take effect before the pointer is checked.
    QTest::qWait(20);
    ASSERT_FALSE(changer.isNull());
    EXPECT_FALSE(changer->isVisible());
    delete changer;
}

} // namespace
} // namespace zrn_test
