// The queries over all the manager's sensors and outputs, as the manager
// answers them (the others are checked with the manager's slots): outputs
// are found by identity on the listed interfaces.
#include "HardwareFixture.h"

#include "HardwareInterfaces/IOutput.h"

TEST_F(HardwareTest, AnOutputIsFoundByItsIdentityOnAnyListedInterface)
{
    FakeNorvaInterface* first = Add(ZData::Tendril);
    FakeNorvaInterface* second = Add(ZData::Dynamo);
    ASSERT_TRUE(first && second);
    second->AddOutputChannel(5);
    second->AddOutputChannel(5);
    const QVector<Zuzer::IOutput*> outputs = second->GetOutputs();
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(hardware->FindOutputByEUID(outputs[1]->GetEUID()), outputs[1]);
    EXPECT_EQ(hardware->FindOutputByEUID(outputs[0]->GetEUID()), outputs[0]);
    EXPECT_EQ(hardware->FindOutputByEUID(QUuid::createUuid()), nullptr);
}
