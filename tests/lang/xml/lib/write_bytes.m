function write_bytes(name, bytes)
  % Writes bytes (a char row is taken as UTF-8 text) to the file name.
  f = fopen(name, 'w');
  if ischar(bytes)
    bytes = utf8encode(bytes);
  end
  fwrite(f, uint8(bytes));
  fclose(f);
endfunction
