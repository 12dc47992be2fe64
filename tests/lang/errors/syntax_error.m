% A syntax error stops the program before any of it runs.
disp('never shown')
x = 1;
y = (x + ;
