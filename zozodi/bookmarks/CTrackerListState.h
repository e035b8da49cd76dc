#pragma once
// "zozodi.frame.state.tracker.list": the first page of the tracks screen
// (ListScreenState over the track recorder). A tap on a row posts a new
// show-on-map event with the row's track; RECORD stops the recording and
// starts a new track named by the local date and time, in one of six
// colours.
#include <cstdint>
#include <random>

#include "zozodi/bookmarks/CTrackRecorder.h"
#include "zozodi/bookmarks/CTrackerListDrawer.h"
#include "zozodi/bookmarks/ListScreenState.h"

namespace zozodi {

class CTrackerListState : public ListScreenState {
    ZOZODI_CLASS(CTrackerListState)
public:
    static const TrackColour kColours[6];

    // With its drawer.
    CTrackerListState();
    // The recorder the page shows (the program's unless a test gives its own).
    void setRecorder(CTrackRecorder* recorder) { m_Recorder = recorder; }
    CTrackRecorder& recorder() const { return m_Recorder ? *m_Recorder : CTrackRecorder::instance(); }
    // The colours of new tracks come from this source.
    void seedColours(uint32_t seed) { m_Random.seed(seed); }
    CTrackerListDrawer* drawer() const { return queryAs<CTrackerListDrawer>(getStateDrawer().get()); }

    // What RECORD does.
    void startRecording();

protected:
    const char* caption() const override { return "T_ID_TRACKS"; }
    void showFirstPage() override;
    bool deleteItemOf(CEvent* event) override;
    void showItemAt(CPointF point) override;
    void pageBack() override;
    void pageOn() override;
    void setSelectedRow(int32_t row) override;
    int32_t rowAt(CPointF point) const override;
    void barItem(int32_t item) override;

private:
    CTrackRecorder* m_Recorder = nullptr;
    std::minstd_rand m_Random;
};

}  // namespace zozodi
