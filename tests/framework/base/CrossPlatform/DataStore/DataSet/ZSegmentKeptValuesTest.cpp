/*
 * Checks the helper that keeps samples aside while a store is edited and puts them back
 * afterwards. The same steps run on a store of numbers and on one of texts: read the samples to
 * keep, edit the store, put them back, and compare the whole content with what it was before.
 */
#include "StagingFolderFixture.h"

#include "DataStore/DataSet/ZSegmentKeptValues.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZStringCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using DataError = ZData::DataError;

// A store of three samples: numbers 1, 2, 3 or texts "a", "b", "c".
std::unique_ptr<IDataStorage> KeptValuesStore(bool text)
{
    std::unique_ptr<IDataStorage> store;
    if (text) {
        store = std::make_unique<ZStringCache>();
        // The function returns a value, so it has to use EXPECT; ASSERT works only in functions
        // returning void.
        for (const char* t : {"a", "b", "c"})
            EXPECT_EQ(store->AppendStringValue(ZStringValue(QString::fromLatin1(t))), DataError::NoError);
    } else {
        store = std::make_unique<ZDataCache>();
        for (double v : {1.0, 2.0, 3.0})
            EXPECT_EQ(store->AppendValue(ZDataValue(v)), DataError::NoError);
    }
    return store;
}

QStringList KeptValuesTexts(IDataStorage& store)
{
    QStringList texts;
    for (uint32_t i = 0; i < store.GetCount(); ++i) {
        // Texts and numbers are read through different calls. Both end up as strings, so the test
        // can compare either store in the same way.
        if (store.IsStringStorage()) {
            ZStringValue text;
            EXPECT_EQ(store.GetStringValue(i, text), DataError::NoError);
            texts.append(text.Text());
        } else {
            ZDataValue value;
            EXPECT_EQ(store.GetValue(i, value), DataError::NoError);
            texts.append(QString::number(value.ToDouble()));
        }
    }
    return texts;
}

// The numeric store is file-backed: the staging folder comes first.
class SegmentKeptValues : public StagingFolderTest, public ::testing::WithParamInterface<bool>
{
};

// Whatever an edit did to the kept samples, putting them back restores the
// store as it was: an overwritten value, a deleted one, a deleted range.
TEST_P(SegmentKeptValues, PuttingBackRestoresTheStore)
{
    const bool text = GetParam();
    std::unique_ptr<IDataStorage> store = KeptValuesStore(text);
    const QStringList before = KeptValuesTexts(*store);

    ZSegmentKeptValues one(text);
    ASSERT_EQ(one.ReadOne(*store, 1), DataError::NoError);
    ASSERT_EQ(text ? store->SetStringValue(1, ZStringValue(QStringLiteral("x")))
                   : store->SetValue(1, ZDataValue(9.0)),
              DataError::NoError);
    // Makes sure the edit took effect; otherwise the comparison after writing back would prove
    // nothing.
    ASSERT_NE(KeptValuesTexts(*store), before);
    one.WriteBackOne(*store, 1);
    EXPECT_EQ(KeptValuesTexts(*store), before);

    ASSERT_EQ(store->DeleteValue(1), DataError::NoError);
    // The value read at the start is used a second time, so writing it back must not have used it
    // up. This time it is inserted, because the deletion moved the later sample down.
    one.InsertBackOne(*store, 1);
    EXPECT_EQ(KeptValuesTexts(*store), before);

    ZSegmentKeptValues range(text);
    ASSERT_EQ(range.ReadRange(*store, 1, 2), DataError::NoError);
    ASSERT_EQ(store->DeleteRange(1, 2), DataError::NoError);
    // Only the first sample is left, so index 1 is the end of the store and the insertion has to
    // work there too.
    range.InsertBackRange(*store, 1);
    EXPECT_EQ(KeptValuesTexts(*store), before);

    // The store has three samples, so reading index 7 must report an error.
    ZSegmentKeptValues missing(text);
    EXPECT_NE(missing.ReadOne(*store, 7), DataError::NoError);
}

INSTANTIATE_TEST_SUITE_P(NumbersAndTexts, SegmentKeptValues, ::testing::Bool());

} // namespace
