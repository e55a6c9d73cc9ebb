@echo off
rem The self-test's timing table for each slot slots.reg sets, in one Wine
rem prefix: slot 0 empty, slot 1 a 45-row middle band, slot 2 bands of
rem 10/20/10, the left eye on top. The frames to time are the first
rem argument; up to four more are passed on to each run (--log off).
cd /d "%~dp0"
regedit /s slots.reg
for %%s in (0 1 2) do zqk-selftest.exe --slot %%s --frames %1 %2 %3 %4 %5
