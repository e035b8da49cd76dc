// Registrations of the test commands (ApiTestCommands.h).
#include "ApiTestCommands.h"

namespace apitest {

// Registers each test class in the class registry under a request name, together with its parent
// class. NotACommand has CObject as its parent and a name under the command prefix, while
// OutsideCommand is a command whose name lies outside that prefix, so the dispatcher tests can
// check both refusals.
ZOZODI_REGISTER_CLASS(EchoCommand, zozodi::CApiCommand, "zozodi.api.test.echo")
ZOZODI_REGISTER_CLASS(FailCommand, zozodi::CApiCommand, "zozodi.api.test.fail")
ZOZODI_REGISTER_CLASS(ThrowCommand, zozodi::CApiCommand, "zozodi.api.test.throw")
ZOZODI_REGISTER_CLASS(BytesCommand, zozodi::CApiCommand, "zozodi.api.test.bytes")
ZOZODI_REGISTER_CLASS(RawCommand, zozodi::CApiCommand, "zozodi.api.test.raw")
ZOZODI_REGISTER_CLASS(NestingCommand, zozodi::CApiCommand, "zozodi.api.test.nest")
ZOZODI_REGISTER_CLASS(GateCommand, zozodi::CApiCommand, "zozodi.api.test.gate")
ZOZODI_REGISTER_CLASS(NotACommand, zozodi::CObject, "zozodi.api.test.notACommand")
ZOZODI_REGISTER_CLASS(OutsideCommand, zozodi::CApiCommand, "zozodi.test.outsideCommand")

}  // namespace apitest
