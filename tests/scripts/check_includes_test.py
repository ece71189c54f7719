#!/usr/bin/env python3
"""The include check's rules over a small tree of its own: a library may
include what its DEPS reach; the application may not include the hardware's
concrete classes even where its DEPS reach them, except its start-up."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import check_includes  # noqa: E402


class IncludeRulesTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self.scratch.name)
        self.framework = os.path.join(self.root, 'framework')
        self.app = os.path.join(self.root, 'app')
        self.targets = {}

    def tearDown(self):
        self.scratch.cleanup()

    def target(self, name, folder, deps, files):
        path = os.path.join(self.root, folder)
        os.makedirs(path, exist_ok=True)
        for file_name, text in files.items():
            with open(os.path.join(path, file_name), 'w', encoding='utf-8') as out:
                out.write(text)
        self.targets[name] = {'folder': path, 'deps': deps, 'roots': [self.framework, self.app]}

    def faults(self):
        return check_includes.check(self.targets, app_folder=self.app)

    def hardware_tree(self, app_target, app_deps, include):
        self.target('HardwareInterfaces', 'framework/HardwareInterfaces', [], {'IZuzer.h': ''})
        self.target('Transports', 'framework/Transports', [], {'UsbDriver.h': ''})
        self.target('Hardware', 'framework/Hardware', ['HardwareInterfaces', 'Transports'],
                    {'NorvaHardware.h': '#include "HardwareInterfaces/IZuzer.h"\n'})
        self.target('Interfaces', 'framework/Interfaces', ['Hardware'],
                    {'NorvaInterface.h': '#include "Hardware/NorvaHardware.h"\n'})
        self.target(app_target, 'app/' + app_target, app_deps, {'Use.cpp': '#include "%s"\n' % include})

    def test_cases(self):
        cases = [
            # (name, app target, its deps, include, faults expected)
            ('game through the abstract interfaces', 'KinetraGame', ['HardwareInterfaces'],
             'HardwareInterfaces/IZuzer.h', 0),
            ('game reaching the manager through its deps', 'KinetraGame', ['Hardware'],
             'Hardware/NorvaHardware.h', 1),
            ('game reaching the transport through its deps', 'KinetraGame', ['Hardware'],
             'Transports/UsbDriver.h', 1),
            ('game reaching an interface model', 'KinetraGame', ['Interfaces'],
             'Interfaces/NorvaInterface.h', 1),
            ('start-up registering the concrete kinds', 'KinetraStartup', ['Interfaces'],
             'Interfaces/NorvaInterface.h', 0),
            ('start-up outside its deps', 'KinetraStartup', ['HardwareInterfaces'],
             'Hardware/NorvaHardware.h', 1),
        ]
        for name, target, deps, include, expected in cases:
            with self.subTest(name):
                self.setUp()
                self.hardware_tree(target, deps, include)
                faults = self.faults()
                self.assertEqual(len(faults), expected, faults)
                self.tearDown()

    def test_a_framework_library_may_include_what_its_deps_reach(self):
        self.hardware_tree('KinetraGame', ['HardwareInterfaces'], 'HardwareInterfaces/IZuzer.h')
        self.assertEqual(self.faults(), [])
        self.target('DataStore', 'framework/DataStore', ['HardwareInterfaces'],
                    {'Follower.cpp': '#include "Hardware/NorvaHardware.h"\n'})
        faults = self.faults()
        self.assertEqual(len(faults), 1)
        self.assertIn('not among its DEPS', faults[0])


if __name__ == '__main__':
    unittest.main()
