% A statement of evaluated text shows its result like any statement.
eval('y = 6')
eval('disp(y + 1)')
