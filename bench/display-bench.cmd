@echo off
rem zqk-display-check's present-loop benchmark for two slots slots.reg sets,
rem in one Wine prefix: slot 0 empty and slot 2 bands of 10/20/10, each at
rem 1280x720 and 1920x1080, with no processor part and with 24 ms of it,
rem plain and with 4 samples. The frames a block are the first argument.
cd /d "%~dp0"
regedit /s slots.reg
for %%s in (0 2) do for %%z in (1280x720 1920x1080) do for %%c in (0 24) do for %%m in (0 4) do zqk-display-check.exe --bench --slot %%s --size %%z --cpu-ms %%c --samples %%m --frames %1
