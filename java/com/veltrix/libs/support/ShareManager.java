package com.veltrix.libs.support;

import com.veltrix.libs.desktop.EventLog;
import java.io.File;

/**
 * One share: a text, a link and an image handed to the system share sheet. The desktop has no
 * share sheet, so `doShare` records what would be shared (and whether the image exists).
 */
public class ShareManager {
    private String text = "";
    private String linkUrl = "";
    private String imageFilePath = "";

    public ShareManager() {}

    public void setText(String text) {
        this.text = text == null ? "" : text;
    }

    public void setLinkUrl(String linkUrl) {
        this.linkUrl = linkUrl == null ? "" : linkUrl;
    }

    public void setImageFilePath(String imageFilePath) {
        this.imageFilePath = imageFilePath == null ? "" : imageFilePath;
    }

    public void doShare() {
        boolean imageExists = !imageFilePath.isEmpty() && new File(imageFilePath).isFile();
        EventLog.request("ShareManager", "doShare", text, linkUrl, imageFilePath, imageExists);
    }
}
