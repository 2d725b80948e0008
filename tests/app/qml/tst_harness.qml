import QtQuick
import QtTest
import Tunora.App
import Tunora.State

// The harness itself: the program's modules load and the router answers.
TestCase {
    name: "Harness"

    function test_theProgramsModulesLoad() {
        Router.go("/search")
        compare(Router.location(), "/search")
        verify(AppTheme.background !== undefined)
    }
}
